#pragma once

#include <QPoint>

#include "shell/DialogBuilder.h"

namespace kelvra {

// The command palette: seven commands in rows, opened with its top-left corner at the mouse.
// A left or right press on a row reports the row's command; a press between two rows does
// nothing. It has no keyboard use of its own.
class CommandPalette : public TemplateDialog {
    Q_OBJECT
  public:
    CommandPalette(QWidget* owner, QPoint mouse);

  signals:
    void chosen(int command);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace kelvra
