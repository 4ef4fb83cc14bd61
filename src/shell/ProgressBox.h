#pragma once

#include <QColor>

#include "shell/DialogBuilder.h"
#include "shell/UserInterface.h"

class QLabel;

namespace kelvra {

class ProgressBar;

// The progress box: two lines of text, the bar and Cancel. Each step shows `messageText` and
// `entryText` and moves the bar on by one of `progressTotal` items; Cancel (and Esc) sets
// `progressCancel` and leaves the box open until the operation closes it.
class ProgressBox : public TemplateDialog {
    Q_OBJECT
  public:
    ProgressBox(QWidget* owner, DialogState& state);

    void step();
    std::uint32_t steps() const { return counter_; }

    // The bar's colours: the done part and the rest.
    static QColor doneColour() { return QColor(80, 96, 196); }
    static QColor restColour() { return QColor(247, 239, 132); }

  private:
    DialogState& state_;
    std::uint32_t counter_ = 0;
    ProgressBar* bar_ = nullptr;
};

}  // namespace kelvra
