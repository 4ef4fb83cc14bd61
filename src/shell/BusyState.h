#pragma once

#include <cstdint>

#include "shell/ProgramState.h"
#include "shell/UserInterface.h"

namespace kelvra {

// The busy bracket of long operations: hourglass and greyed menus while they run, so that the
// windows, which stay alive through the pumped waits, start nothing else meanwhile.
inline void setBusyCursor(ProgramState& state, UserInterface& ui) {
    ui.showCursorState(CursorState::Busy);
    state.busy = true;
}

inline void setIdleCursor(ProgramState& state, UserInterface& ui) {
    ui.showCursorState(CursorState::Idle);
    state.busy = false;
}

// While a drag runs; the drag ends with setIdleCursor. `busy` is left as it is.
inline void setDragCursor(UserInterface& ui) {
    ui.showCursorState(CursorState::Drag);
}

// The command-line program's --timeout (the link's override) stands in for every exchange's own.
inline void setReplyTimeout(InstrumentLink& link, std::uint32_t seconds) {
    link.timeoutMs = link.timeoutOverrideMs != 0 ? link.timeoutOverrideMs : seconds * 1000;
}

inline void forgetClipboard(ProgramState& state) {
    state.clipboardSide = SidePc;
    state.clipboardFolder.clear();
    state.clipboardCount = 0;
    state.clipboardList.resetList();
}

// The progress box, with its open state kept where the walks can see it.
inline bool openProgressBox(ProgramState& state, UserInterface& ui) {
    state.dialogs.progressCancel = false;
    state.progressBoxOpen = ui.openProgressBox();
    return state.progressBoxOpen;
}

inline bool closeProgressBox(ProgramState& state, UserInterface& ui) {
    state.progressBoxOpen = false;
    return ui.closeProgressBox();
}

inline bool activeIsVna(const ProgramState& state) {
    return state.activeSide != SidePc;
}

}  // namespace kelvra
