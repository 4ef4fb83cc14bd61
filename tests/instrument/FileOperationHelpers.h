#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "FileServiceFixture.h"
#include "instrument/InstrumentListing.h"
#include "panes/FileEntryList.h"
#include "shell/Sides.h"

namespace kelvra::test {

inline const char* sideName(Side side) {
    return side == SideVna ? "Vna" : "Pc";
}

// The host folder that holds drive C: of a side.
inline std::filesystem::path rootOf(const FileServiceFixture& f, Side side) {
    return side == SideVna ? f.vnaRoot() : f.pcRoot();
}

// Shows `folder` of a side in its window and makes that window the active one, as the user
// would: the instrument is identified first, the list is read with the user's filter.
inline void openFolder(FileServiceFixture& f, Side side, const std::string& folder) {
    f.state.frameTitle = "KELVRA";
    f.state.pcWindowTitle = "TESTPC Files";
    if (side == SideVna) {
        listVnaView(f.state, f.ui, "");
    }
    f.state.activeSide = side;
    currentFolderOf(f.state, side) = folder;
    refreshSide(f.state, f.ui, side);
}

inline std::vector<std::string> rowNames(const FileEntryList& list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.rowCount(); ++i) {
        names.push_back(list.nameAt(i));
    }
    return names;
}

// Selects exactly the rows named in `names`.
inline void selectRows(FileEntryList& list, const std::vector<std::string>& names) {
    list.setAllSelected(false);
    for (std::int32_t i = 0; i < list.rowCount(); ++i) {
        for (const std::string& name : names) {
            if (list.nameAt(i) == name) {
                list.clickRow(i, kClickCtrl);
            }
        }
    }
}

// The entry texts the progress box was stepped with, in order.
inline std::vector<std::string> stepTexts(const ScriptedUserInterface& ui) {
    std::vector<std::string> texts;
    for (const ScriptedUserInterface::Step& step : ui.steps) {
        texts.push_back(step.entryText);
    }
    return texts;
}

}  // namespace kelvra::test
