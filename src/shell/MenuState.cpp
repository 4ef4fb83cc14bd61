/*
 * Finds menu actions by the command id in their data and turns a cursor state into a cursor on the
 * volume windows and the enabled state of the greyed commands. Actions and windows are held
 * through QPointer, so any deleted since they were handed over are skipped.
 */
#include "shell/MenuState.h"

#include <QAction>
#include <QWidget>

#include "shell/ShellPictures.h"

namespace kelvra {

namespace {

// The drag cursor's hot spot is the tip of the pointer drawn in its top-left corner.
constexpr int kHorseyHotX = 0;
constexpr int kHorseyHotY = 0;
constexpr int kHorseyFrameMs = 110;

}  // namespace

int commandIdOf(const QAction* action) {
    if (action == nullptr) {
        return 0;
    }
    // Data that does not convert to an int yields 0, the same as no data, so such an action
    // matches no command.
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

MenuState::MenuState() : horsey_(horseyFrames(), kHorseyHotX, kHorseyHotY, kHorseyFrameMs) {}

void MenuState::setActions(std::span<QAction* const> actions) {
    actions_.assign(actions.begin(), actions.end());
}

void MenuState::setVolumeWindows(std::span<QWidget* const> windows) {
    windows_.assign(windows.begin(), windows.end());
    // Re-applies the current state so that windows handed over later take the cursor already in
    // force.
    showCursorState(state_);
}

// A linear search: with duplicate ids the first live action wins, and nullptr means the command is
// absent, which the callers here skip.
QAction* MenuState::action(int commandId) const {
    for (const QPointer<QAction>& action : actions_) {
        if (!action.isNull() && commandIdOf(action) == commandId) {
            return action;
        }
    }
    return nullptr;
}

void MenuState::showCursorState(CursorState state) {
    state_ = state;
    if (state == CursorState::Drag) {
        horsey_.start(windows_);
    } else {
        horsey_.stop();
        const QCursor cursor(state == CursorState::Busy ? Qt::WaitCursor : Qt::ArrowCursor);
        for (const QPointer<QWidget>& window : windows_) {
            if (!window.isNull()) {
                window->setCursor(cursor);
            }
        }
    }
    // Only Idle enables the menus, so Busy and Drag both grey them.
    enableMenus(state == CursorState::Idle);
}

void MenuState::enableMenus(bool enabled) {
    for (const int id : kGreyedWhileBusy) {
        if (QAction* a = action(id)) {
            a->setEnabled(enabled);
        }
    }
    enableInterfaceCommand(true);
}

void MenuState::enableInterfaceCommand(bool enabled) {
    if (QAction* a = action(kInterfaceCommand)) {
        a->setEnabled(enabled);
    }
}

}  // namespace kelvra
