#pragma once

#include <cstdint>
#include <string_view>

#include "shell/ProgramState.h"
#include "shell/UserInterface.h"

namespace kelvra {

class FileEntryList;

// Delete: removes the selected file and folder rows of the active window, folders with
// everything inside them, after one confirmation and under the progress box, then lists the side
// again. The rows are gathered into the clipboard, which the caller forgets afterwards.
void deleteSelection(ProgramState& state, UserInterface& ui);

// Deletes the rows of `list` that lie in `folder` of `side`, depth first, each folder right after
// everything inside it. With `top` every row is deleted and the folder itself stays; otherwise
// the first row, a listing's Path row, is skipped and the emptied folder is removed at the end.
// Steps the progress box once per row and stops before the next row once Cancel was pressed
// (the folders being walked then stay). Returns the number of entries that could not be removed.
std::uint32_t deleteTree(ProgramState& state, UserInterface& ui, const FileEntryList& list,
                         Side side, std::string_view folder, bool top);

// Lists `folder` of a side into a scratch list (every entry, no filter) and deletes it with
// everything inside it. Returns at once with 0 once Cancel was pressed.
std::uint32_t deleteFolder(ProgramState& state, UserInterface& ui, Side side,
                           std::string_view folder);

}  // namespace kelvra
