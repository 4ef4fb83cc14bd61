#pragma once

#include <QMainWindow>

class QMdiArea;

namespace kelvra {

// The program's frame: an MDI frame that holds the PC and VNA volume windows.
class FrameWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit FrameWindow(QWidget* parent = nullptr);

  private:
    QMdiArea* mdiClient_ = nullptr;
};

}  // namespace kelvra
