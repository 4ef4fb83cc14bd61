/*
 * Puts the three message pumps on Qt's event loop, with an application-wide filter judging each
 * event. Each pump call sets its mode through a scoped guard, so nested pumps restore the outer
 * mode. In Idle the filter lets everything through. Each event passes, is dropped, or becomes a
 * call of the stop handler after any open menus are closed. The palette and the progress box are
 * looked up afresh for every event.
 */
#include "shell/QtMessagePump.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "shell/MenuState.h"
#include "shell/QtDialogs.h"

namespace kelvra {

namespace {

// Close counts as user input, so a click on the frame's close box is judged rather than reaching
// the frame; unlisted events such as paint and timers pass.
bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

bool isStopKey(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Cancel) {
        return true;
    }
    // Ctrl+Break arrives as Ctrl+Pause on some keyboards.
    return key->key() == Qt::Key_Pause && (key->modifiers() & Qt::ControlModifier);
}

// The action a menu or menu bar input would trigger; nullptr for input that only moves around
// the menus.
QAction* triggeredAction(QWidget* menuWidget, QEvent* event) {
    // A mouse release picks the action under the pointer, in the menu widget's own coordinates;
    // other mouse events give nullptr.
    if (event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (auto* menu = qobject_cast<QMenu*>(menuWidget)) {
            return menu->actionAt(at);
        }
        if (auto* bar = qobject_cast<QMenuBar*>(menuWidget)) {
            return bar->actionAt(at);
        }
        return nullptr;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return, Enter and Space trigger the action the keyboard has highlighted; any other key
        // gives nullptr.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            if (auto* menu = qobject_cast<QMenu*>(menuWidget)) {
                return menu->activeAction();
            }
            if (auto* bar = qobject_cast<QMenuBar*>(menuWidget)) {
                return bar->activeAction();
            }
        }
    }
    return nullptr;
}

// Keys that only move through or close menus. Esc is among them, so inside an open menu it closes
// the menu and is not judged a stop request.
bool isMenuNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Alt:
            return true;
        default:
            return false;
    }
}

void closeMenus() {
    // Closes popups one at a time until none is active; a popup that refuses to close ends the
    // loop, which would otherwise spin on it.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close()) {
            break;
        }
    }
}

}  // namespace

// Sets the pump's mode for one pump call and restores the mode it found, so pumps may nest.
class QtMessagePump::ModeScope {
  public:
    ModeScope(QtMessagePump& pump, Mode mode) : pump_(pump), saved_(pump.mode_) {
        pump_.mode_ = mode;
    }
    ~ModeScope() { pump_.mode_ = saved_; }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;

  private:
    QtMessagePump& pump_;
    Mode saved_;
};

QtMessagePump::QtMessagePump(QWidget* frame, const QtDialogs* dialogs, const TickClock& clock)
    : frame_(frame), dialogs_(dialogs), clock_(clock) {
    // Without an application no filter is installed and the pump judges nothing; the destructor
    // removes the filter under the same condition.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

QtMessagePump::~QtMessagePump() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

void QtMessagePump::dispatchOneFrameEvent() {
    const ModeScope scope(*this, Mode::LinkWait);
    // Without WaitForMoreEvents this returns once the pending events are handled, so one round of
    // the link's wait never blocks.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtMessagePump::drainDialogEvents() {
    const ModeScope scope(*this, Mode::DialogDrain);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtMessagePump::pauseWithFrameEvents(std::uint16_t ms) {
    const ModeScope scope(*this, Mode::Pause);
    const std::uint32_t start = clock_.nowMs();
    for (;;) {
        // Example: ms 500 with 120 elapsed arms a 380 ms timer, so the blocking wait ends by the
        // pause's end at the latest; an earlier event ends it sooner and the loop measures again.
        const std::uint32_t elapsed = ticksBetween(start, clock_.nowMs());
        if (elapsed >= ms) {
            return;
        }
        // The timer wakes the wait in time for the end of the pause.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(static_cast<int>(ms - elapsed));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

QWidget* QtMessagePump::progressBox() const {
    return dialogs_ != nullptr ? dialogs_->progressBox() : nullptr;
}

QWidget* QtMessagePump::palette() const {
    return dialogs_ != nullptr ? dialogs_->commandPalette() : nullptr;
}

bool QtMessagePump::eventFilter(QObject* watched, QEvent* event) {
    switch (judge(watched, event)) {
        case Verdict::Pass:
            return false;
        case Verdict::Drop:
            event->ignore();
            return true;
        case Verdict::Stop:
            // Stop is judged only when a handler is set, so the call here always has one; open
            // menus close first so none is left hanging over the stop.
            event->ignore();
            closeMenus();
            stopHandler_();
            return true;
    }
    return false;
}

QtMessagePump::Verdict QtMessagePump::judgeCommand(int commandId) const {
    // Exit is the one menu command that stops instead of being dropped; without a handler it
    // passes and runs as usual.
    if (commandId == kExitCommand) {
        return stopHandler_ ? Verdict::Stop : Verdict::Pass;
    }
    return commandId != 0 ? Verdict::Drop : Verdict::Pass;
}

QtMessagePump::Verdict QtMessagePump::judge(QObject* watched, QEvent* event) const {
    // In Idle no pump is running, so the filter leaves every event alone.
    if (mode_ == Mode::Idle || !isUserInput(event->type())) {
        return Verdict::Pass;
    }
    // A menu command's shortcut goes to its action.
    if (auto* action = qobject_cast<QAction*>(watched)) {
        return event->type() == QEvent::Shortcut ? judgeCommand(commandIdOf(action))
                                                 : Verdict::Pass;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        // Events of the native windows reach their widgets next and are judged there.
        return Verdict::Pass;
    }
    QWidget* top = widget->window();
    QWidget* box = progressBox();
    // The test is on the top-level window, so every control inside a modal dialog or the progress
    // box is served.
    if (top == QApplication::activeModalWidget() || (box != nullptr && top == box)) {
        return Verdict::Pass;
    }
    if (top == palette()) {
        return Verdict::Drop;
    }
    // For example, a click on a volume window is dropped in a drain while a progress box is open,
    // but passes in LinkWait.
    const bool frameServed = mode_ == Mode::LinkWait || mode_ == Mode::Pause || box == nullptr;
    // An open popup menu is its own top-level window, hence the test on top; the menu bar sits
    // inside the frame, hence the test on the widget itself.
    if (qobject_cast<QMenu*>(top) != nullptr || qobject_cast<QMenuBar*>(widget) != nullptr) {
        return judgeMenuInput(qobject_cast<QMenu*>(top) ? top : widget, event, frameServed);
    }
    if (top != frame_) {
        // Any other window is served only while a walk takes every window's events.
        return mode_ == Mode::DialogDrain && box == nullptr ? Verdict::Pass : Verdict::Drop;
    }
    // Stop requests are checked before the frame's rule, so they reach the handler even in a drain
    // where other frame input is dropped.
    if (isStopRequest(widget, event)) {
        return stopHandler_ ? Verdict::Stop : Verdict::Pass;
    }
    return frameServed ? Verdict::Pass : Verdict::Drop;
}

QtMessagePump::Verdict QtMessagePump::judgeMenuInput(QWidget* menu, QEvent* event,
                                                     bool frameServed) const {
    // An action with a submenu only opens it, so it falls through to the rules below.
    if (QAction* action = triggeredAction(menu, event); action != nullptr && !action->menu()) {
        return judgeCommand(commandIdOf(action));
    }
    if (event->type() == QEvent::KeyPress &&
        !isMenuNavigationKey(static_cast<QKeyEvent*>(event)->key())) {
        // A mnemonic letter would trigger its command.
        return Verdict::Drop;
    }
    return frameServed ? Verdict::Pass : Verdict::Drop;
}

bool QtMessagePump::isStopRequest(QWidget* widget, QEvent* event) const {
    // Only the frame's own Close is a stop; a Close for any other widget is not.
    if (event->type() == QEvent::Close) {
        return widget == frame_;
    }
    // Only key presses stop; releasing the same key falls back to the frame's rule.
    if (event->type() == QEvent::KeyPress) {
        return isStopKey(static_cast<QKeyEvent*>(event));
    }
    return false;
}

}  // namespace kelvra
