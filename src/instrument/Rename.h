#pragma once

#include "shell/ProgramState.h"
#include "shell/UserInterface.h"

namespace kelvra {

// Rename: gives the first selected file or folder of the active window the name the user types,
// in the same folder. Nothing is renamed in place: the new is made first (a copy of a file, the
// system's move of a PC folder, a new instrument folder with the old tree copied into it) and
// the old is removed only once the new is complete. On success the row shows the new name
// without the list being read again; otherwise the side is listed again to show what is there.
void renameSelection(ProgramState& state, UserInterface& ui);

}  // namespace kelvra
