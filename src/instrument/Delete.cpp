#include "instrument/Delete.h"

#include <optional>
#include <string>

#include "instrument/CopyPaste.h"
#include "instrument/Exchange.h"
#include "instrument/InstrumentListing.h"
#include "instrument/InstrumentPath.h"
#include "instrument/ReplyText.h"
#include "link/LinkLifecycle.h"
#include "panes/FileEntryList.h"
#include "panes/PcListing.h"
#include "shell/BusyState.h"
#include "shell/DialogText.h"
#include "shell/Sides.h"

namespace kelvra {

namespace {

void setDialogText(std::string& target, const std::string& text) {
    target = cutToBytes(text, kDialogTextMax);
}

// Whether an entry may be removed by this path. The name must name one entry of the folder and
// nothing else (names listed by the instrument are untrusted), and a path sent to the instrument
// sits between single quotes in its command, so it may not hold one.
bool removable(Side side, std::string_view name, std::string_view path) {
    if (!isSafeEntryName(name)) {
        return false;
    }
    return side == SidePc || path.find('\'') == std::string_view::npos;
}

bool deleteInstrumentFile(ProgramState& state, UserInterface& ui, const std::string& path) {
    return queryNumberIs(state, ui, "*CLS; DEL '" + path + "'; *ESR?", 0);
}

// Removes an emptied instrument folder. Only an answer that names an error counts against the
// folder: an exchange that the link lost or a stop cut short is not counted. A pending stop
// sends nothing, since opening the link would clear it and the walk must stay stopped.
bool folderRefused(ProgramState& state, UserInterface& ui, std::string_view folder) {
    if (folder.find('\'') != std::string_view::npos) {
        return true;
    }
    if (state.stopRequested) {
        return false;
    }
    setReplyTimeout(state.link, kOperationTimeoutS);
    bool refused = false;
    if (openLink(state.link) == LinkDone && !state.stopRequested) {
        std::string reply;
        const std::string command = "*CLS; RD '" + std::string(folder) + "'; *ESR?";
        refused = writeAndRead(state, command, kStatusReplyMax, reply) == LinkDone &&
                  !state.stopRequested && replyNumber(reply) != 0;
    }
    closeAndPause(state, ui);
    return refused;
}

// One row of a walk: a folder with everything inside it, or a file. A link on the PC is removed
// itself, never what it points to. Returns the failures it met.
std::uint32_t deleteRow(ProgramState& state, UserInterface& ui, RowKind kind, Side side,
                        const std::string& path) {
    if (kind == RowKind::Folder && !(side == SidePc && state.pcFiles.isLink(path))) {
        return deleteFolder(state, ui, side, path);
    }
    if (kind != RowKind::File && kind != RowKind::Folder) {
        return 1;
    }
    const bool removed =
        side == SideVna ? deleteInstrumentFile(state, ui, path) : state.pcFiles.deleteFile(path);
    return removed ? 0 : 1;
}

}  // namespace

std::uint32_t deleteTree(ProgramState& state, UserInterface& ui, const FileEntryList& list,
                         Side side, std::string_view folder, bool top) {
    std::uint32_t failures = 0;
    state.stopRequested = false;
    for (std::int32_t row = top ? 0 : 1; row < list.rowCount() && !state.dialogs.progressCancel;
         ++row) {
        const std::string name = list.nameAt(row);
        const std::optional<std::string> path = joinPath(folder, name);
        if (state.progressBoxOpen) {
            setDialogText(state.dialogs.entryText,
                          path ? *path : std::string(folder) + "\\" + name);
            ui.stepProgressBox();
        }
        // A stop request fails every following row of the walk: nothing more is removed.
        if (path && removable(side, name, *path) && !state.stopRequested) {
            failures += deleteRow(state, ui, list.kindAt(row), side, *path);
        } else {
            ++failures;
        }
        ui.drainDialogEvents();
    }
    if (top || state.dialogs.progressCancel) {
        return failures;
    }
    if (side == SideVna) {
        failures += folderRefused(state, ui, folder) ? 1 : 0;
    } else if (state.stopRequested || !state.pcFiles.removeFolder(folder)) {
        ++failures;
    }
    return failures;
}

std::uint32_t deleteFolder(ProgramState& state, UserInterface& ui, Side side,
                           std::string_view folder) {
    if (state.dialogs.progressCancel) {
        return 0;
    }
    FileEntryList list(false);
    if (side == SideVna) {
        listInstrumentFolder(state, ui, list, folder, {}, false);
    } else {
        listPcFolder(list, state.pcFiles.drives(), folder, {}, false, state.stopRequested);
    }
    return deleteTree(state, ui, list, side, folder, false);
}

void deleteSelection(ProgramState& state, UserInterface& ui) {
    const Side side = activeIsVna(state) ? SideVna : SidePc;
    const std::string folder = currentFolderOf(state, side);
    const std::string& title = windowTitleOf(state, side);
    formatDialogCaption(state, side);
    // At the drive level nothing can be deleted.
    if (folder.empty() || !listOf(state, side).anySelected()) {
        setDialogText(state.dialogs.entryText, "No files to delete from " + title);
        ui.showMessageBox(state.frameTitle, state.dialogs.entryText, kMessageKindOk, kIconQuestion);
        return;
    }
    setBusyCursor(state, ui);
    copySelection(state, ui);
    setIdleCursor(state, ui);

    state.dialogs.dialogAccepted = false;
    const std::string count = std::to_string(state.clipboardCount);
    setDialogText(state.dialogs.messageText,
                  state.clipboardCount == 1
                      ? "Delete " + count + " File or Folder from " + folder + " ?"
                      : "Delete " + count + " Files and Folders from " + folder + " ?");
    ui.showMessageBox(state.dialogCaption, state.dialogs.messageText, kMessageKindOkCancel,
                      kIconQuestionBlue);
    if (!state.dialogs.dialogAccepted) {
        return;
    }

    state.dialogs.progressTotal =
        state.clipboardCount > 0 ? static_cast<std::uint32_t>(state.clipboardCount) : 0;
    setDialogText(state.dialogs.messageText, "DELETING From " + title + "...");
    openProgressBox(state, ui);
    setBusyCursor(state, ui);
    const std::uint32_t failures =
        deleteTree(state, ui, state.clipboardList, side, state.clipboardFolder, true);
    setIdleCursor(state, ui);
    closeProgressBox(state, ui);
    if (failures > 0) {
        ui.showMessageBox(state.dialogCaption, "Could not delete some files!", kMessageKindOk,
                          kIconQuestion);
    }
    refreshSide(state, ui, side);
}

}  // namespace kelvra
