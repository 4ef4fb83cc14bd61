#pragma once

#include <string_view>

#include "link/InstrumentLink.h"
#include "shell/ProgramState.h"
#include "shell/UserInterface.h"

namespace kelvra {

class FileEntryList;

// Size of the buffer a directory reply is read into, and the most the reply may take of it.
inline constexpr std::size_t kDirReplyBufferSize = 1'000'016;
inline constexpr std::uint32_t kDirReplyMax = 1'000'000;

// Identifies the instrument once per run ("FMT0; *IDN?", and "HELP LANG" for models of neither
// known prefix): sets the family, the VNA window title and its caption. Returns the status of
// the last link operation (0 when nothing was needed).
LinkStatus identifyInstrument(ProgramState& state, UserInterface& ui);

// Lists one instrument folder into `list` with one directory query: the Path row with the
// search pattern first, then the folders and files, sorted unless the family keeps reply order.
// A failed query, a time-out or a stop leaves the Path row alone. Returns whether the
// instrument answered the query, so a caller can tell a failed listing from an empty folder.
bool listInstrumentFolder(ProgramState& state, UserInterface& ui, FileEntryList& list,
                          std::string_view folder, std::string_view pattern, bool usePattern);

// Fills the VNA window's list: the drives when `folder` is empty, else that folder, after making
// sure the instrument is identified. Runs under the busy cursor with the Interface command off.
void listVnaView(ProgramState& state, UserInterface& ui, std::string_view folder);

// Lists a side again in its current folder and has its window repainted: after every file
// operation, a new file filter, and from the volume windows.
void refreshSide(ProgramState& state, UserInterface& ui, Side side);

}  // namespace kelvra
