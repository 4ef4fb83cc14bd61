#pragma once

#include <cstdint>
#include <string_view>

#include "shell/ProgramState.h"
#include "shell/UserInterface.h"

namespace kelvra {

class FileEntryList;

// Copy directions: where the rows come from and where they go.
enum class TransferKind : int {
    InstrumentToInstrument = 1,
    InstrumentToPc = 2,
    PcToInstrument = 3,
    PcToPc = 4,
};

// Copies the rows of `list` from `sourceFolder` into `destinationFolder`, folders with
// everything inside them, depth first. With `top` every row is copied (the list holds the chosen
// rows); otherwise the first row, a listing's Path row, is skipped. Steps the progress box once
// per row, serves it between rows, and stops before the next row once Cancel was pressed.
// Returns the number of rows that failed.
std::uint32_t transferTree(ProgramState& state, UserInterface& ui, const FileEntryList& list,
                           TransferKind kind, std::string_view sourceFolder,
                           std::string_view destinationFolder, bool top);

// Lists `sourceFolder` into a scratch list (every entry, no filter) and copies its rows into
// `destinationFolder`. Returns at once with 0 once Cancel was pressed.
std::uint32_t transferFolder(ProgramState& state, UserInterface& ui, TransferKind kind,
                             std::string_view sourceFolder, std::string_view destinationFolder);

// Counts the rows of `list` and everything inside its folders, every folder level included.
// `top` as for transferTree.
std::int32_t countTree(ProgramState& state, UserInterface& ui, const FileEntryList& list, Side side,
                       std::string_view folder, bool top);

// Lists `folder` of a side into a scratch list and counts it with countTree.
std::int32_t countFolder(ProgramState& state, UserInterface& ui, Side side,
                         std::string_view folder);

}  // namespace kelvra
