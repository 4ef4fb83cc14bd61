#pragma once

#include <QPointer>
#include <span>
#include <vector>

#include "shell/AnimatedCursor.h"
#include "shell/UserInterface.h"

class QAction;
class QWidget;

namespace kelvra {

// The command id a menu action carries in its data; 0 for an action without one.
int commandIdOf(const QAction* action);

// Menu commands the busy state greys, in the order it applies them: Copy, Paste, Delete,
// Create Folder, Select All, Exit, Help, File Filter, About, Rename. Interface (13) is enabled
// with them in every case; Refresh (33) is never touched.
inline constexpr int kGreyedWhileBusy[] = {14, 18, 15, 16, 19, 17, 25, 21, 26, 28};
inline constexpr int kInterfaceCommand = 13;
inline constexpr int kRefreshCommand = 33;
inline constexpr int kExitCommand = 17;

// The cursor and the menu state of the three interface states: idle (arrow, menus enabled),
// busy (hourglass, menus greyed) and drag (the animated "7horsey", menus greyed). The cursor
// is set on both volume windows, so it shows over either pane while the mouse moves.
class MenuState {
  public:
    MenuState();

    // The frame's menu actions (found by the command ids in their data) and the volume windows.
    void setActions(std::span<QAction* const> actions);
    void setVolumeWindows(std::span<QWidget* const> windows);

    void showCursorState(CursorState state);
    void enableMenus(bool enabled);
    void enableInterfaceCommand(bool enabled);

    CursorState cursorState() const { return state_; }
    AnimatedCursor& dragCursor() { return horsey_; }

  private:
    QAction* action(int commandId) const;

    std::vector<QPointer<QAction>> actions_;
    std::vector<QPointer<QWidget>> windows_;
    AnimatedCursor horsey_;
    CursorState state_ = CursorState::Idle;
};

}  // namespace kelvra
