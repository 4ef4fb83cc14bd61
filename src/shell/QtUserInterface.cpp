/*
 * Adapts the core's UserInterface calls onto Qt. Dialog and progress calls go to the QtDialogs
 * member, cursor and menu calls go to MenuState, and pumping goes to QtMessagePump. Painting and
 * titles go straight to the two volume widgets, which are held in QPointers, so a call made after
 * a widget is destroyed finds null and does nothing.
 */
#include "shell/QtUserInterface.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace kelvra {

// The pump is handed the address of dialogs_, so dialogs_ must be built first, which its earlier
// place among the members ensures.
QtUserInterface::QtUserInterface(QWidget* frame, DialogState& state, std::string frameTitle,
                                 const TickClock& clock)
    : state_(state),
      dialogs_(frame, state, std::move(frameTitle)),
      pump_(frame, &dialogs_, clock) {}

void QtUserInterface::setVolumeWindow(Side side, QWidget* window) {
    (side == SidePc ? pcWindow_ : vnaWindow_) = window;
    // Both windows are passed on every call, so MenuState always holds the current pair; a side
    // not yet set, or already destroyed, is passed as null.
    QWidget* const windows[] = {pcWindow_.data(), vnaWindow_.data()};
    menus_.setVolumeWindows(windows);
}

QWidget* QtUserInterface::window(Side side) const {
    return side == SidePc ? pcWindow_.data() : vnaWindow_.data();
}

int QtUserInterface::showMessageBox(std::string_view caption, std::string_view message, int kind,
                                    int icon) {
    return dialogs_.showMessageBox(caption, message, kind, icon);
}

int QtUserInterface::askText(std::string_view caption, std::string_view prompt) {
    return dialogs_.askText(caption, prompt);
}

bool QtUserInterface::openProgressBox() {
    return dialogs_.openProgressBox();
}

void QtUserInterface::stepProgressBox() {
    dialogs_.stepProgressBox();
}

bool QtUserInterface::closeProgressBox() {
    return dialogs_.closeProgressBox();
}

bool QtUserInterface::closeCommandPalette() {
    return dialogs_.closeCommandPalette();
}

void QtUserInterface::showCursorState(CursorState state) {
    menus_.showCursorState(state);
}

void QtUserInterface::enableInterfaceCommand(bool enabled) {
    menus_.enableInterfaceCommand(enabled);
}

void QtUserInterface::invalidateWindow(Side side) {
    if (QWidget* w = window(side)) {
        w->update();
    }
}

void QtUserInterface::setWindowTitle(Side side, std::string_view title) {
    if (QWidget* w = window(side)) {
        // The size is passed explicitly because a string_view need not end in a NUL.
        w->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    }
}

Side activeSideOf(const QMdiArea& area, const QWidget* pcWindow) {
    const QMdiSubWindow* active = area.activeSubWindow();
    // The PC window may be the MDI sub-window itself or the widget inside it, so both are
    // compared; with no active sub-window the result is the VNA side.
    if (pcWindow != nullptr && active != nullptr &&
        (active == pcWindow || active->widget() == pcWindow)) {
        return SidePc;
    }
    return SideVna;
}

}  // namespace kelvra
