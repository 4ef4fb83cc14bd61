#pragma once

#include <QPointer>
#include <string>

#include "platform/TickClock.h"
#include "shell/MenuState.h"
#include "shell/QtDialogs.h"
#include "shell/QtMessagePump.h"
#include "shell/UserInterface.h"

class QMdiArea;
class QWidget;

namespace kelvra {

// The core's user-interface port on Qt: the generated dialogs, the cursor and menu state and
// the pumps, all over one frame window. The frame gives it its menu actions, its two volume
// windows and a stop handler once it has made them.
class QtUserInterface final : public UserInterface {
  public:
    QtUserInterface(QWidget* frame, DialogState& state, std::string frameTitle,
                    const TickClock& clock = systemTickClock());

    QtDialogs& windows() { return dialogs_; }
    MenuState& menus() { return menus_; }
    QtMessagePump& pump() { return pump_; }

    // The window of each side (the PC window and the VNA window).
    void setVolumeWindow(Side side, QWidget* window);

    int showMessageBox(std::string_view caption, std::string_view message, int kind,
                       int icon) override;
    int askText(std::string_view caption, std::string_view prompt) override;
    bool openProgressBox() override;
    void stepProgressBox() override;
    bool closeProgressBox() override;
    bool closeCommandPalette() override;
    void showCursorState(CursorState state) override;
    void enableInterfaceCommand(bool enabled) override;
    void invalidateWindow(Side side) override;
    void setWindowTitle(Side side, std::string_view title) override;
    DialogState& dialogs() override { return state_; }

    void dispatchOneFrameEvent() override { pump_.dispatchOneFrameEvent(); }
    void drainDialogEvents() override { pump_.drainDialogEvents(); }
    void pauseWithFrameEvents(std::uint16_t ms) override { pump_.pauseWithFrameEvents(ms); }

  private:
    QWidget* window(Side side) const;

    DialogState& state_;
    QtDialogs dialogs_;
    MenuState menus_;
    QtMessagePump pump_;
    QPointer<QWidget> pcWindow_;
    QPointer<QWidget> vnaWindow_;
};

// The side of the MDI area's active window: the PC side when it is the PC window (or holds
// it), the VNA side otherwise.
Side activeSideOf(const QMdiArea& area, const QWidget* pcWindow);

}  // namespace kelvra
