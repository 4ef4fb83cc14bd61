/*
 * Maps a side code to the list, current folder and window title that ProgramState keeps for it.
 * SideVna selects the VNA members, and any other value selects the PC ones.
 */
#pragma once

#include <string>

#include "panes/FileEntryList.h"
#include "shell/ProgramState.h"

namespace kelvra {

// The values each volume window owns, by side.
inline FileEntryList& listOf(ProgramState& state, Side side) {
    return side == SideVna ? state.vnaList : state.pcList;
}

inline std::string& currentFolderOf(ProgramState& state, Side side) {
    return side == SideVna ? state.vnaPath : state.pcPath;
}

inline const std::string& windowTitleOf(const ProgramState& state, Side side) {
    return side == SideVna ? state.vnaWindowTitle : state.pcWindowTitle;
}

}  // namespace kelvra
