/*
 * Copy, Paste and Create Folder for the PC and Vna windows, whichever is active. Copy stores the
 * selected file and folder rows, their folder, their side and a counted total in the state's
 * clipboard fields. Paste checks those fields against the active window's folder, asks for
 * confirmation and hands the rows to transferTree with a kind chosen from the two sides. Create
 * Folder makes the folder through the PC file service or with an MD command over the link. Dialogs
 * answer through state.dialogs, so each asking call clears dialogAccepted first.
 */
#include "instrument/CopyPaste.h"

#include <string>

#include "instrument/Exchange.h"
#include "instrument/InstrumentListing.h"
#include "instrument/InstrumentPath.h"
#include "instrument/ReplyText.h"
#include "instrument/TransferEngine.h"
#include "link/LinkLifecycle.h"
#include "panes/FileEntryList.h"
#include "panes/SortEntries.h"
#include "shell/BusyState.h"
#include "shell/Sides.h"

namespace kelvra {

void copySelection(ProgramState& state, UserInterface& ui) {
    const Side side = activeIsVna(state) ? SideVna : SidePc;
    const FileEntryList& list = listOf(state, side);
    if (!list.anySelected()) {
        state.dialogs.entryText = "No files selected in " + windowTitleOf(state, side);
        ui.showMessageBox(state.frameTitle, state.dialogs.entryText, kMessageKindOk, kIconQuestion);
        return;
    }
    // The earlier clipboard is dropped; rows other than File and Folder, such as a listing's path
    // row, are never copied.
    state.clipboardList.resetList();
    state.clipboardSide = side;
    state.clipboardFolder = currentFolderOf(state, side);
    for (std::int32_t row = 0; row < list.rowCount(); ++row) {
        const RowKind kind = list.kindAt(row);
        if (list.isSelectedAt(row) && (kind == RowKind::File || kind == RowKind::Folder)) {
            state.clipboardList.appendEntry(list.entryAt(row));
        }
    }
    // The count covers everything inside the copied folders; Paste uses it for its question and as
    // the progress total.
    state.clipboardCount =
        countTree(state, ui, state.clipboardList, side, state.clipboardFolder, true);
}

namespace {

constexpr std::size_t kCaptionMax = 255;

void notice(UserInterface& ui, std::string_view caption, std::string_view text) {
    ui.showMessageBox(caption, text, kMessageKindOk, kIconQuestion);
}

// Only a true value set while the box is shown counts as OK; closing it any other way reads as
// Cancel.
bool ask(ProgramState& state, UserInterface& ui, std::string_view text) {
    state.dialogs.dialogAccepted = false;
    ui.showMessageBox(state.dialogCaption, text, kMessageKindOkCancel, kIconQuestionBlue);
    return state.dialogs.dialogAccepted;
}

// Whether `folder` is `ancestor` or lies inside it (paths compared without regard to case).
bool isSameOrInside(std::string_view folder, std::string_view ancestor) {
    // Example: folder C:\A\B with ancestor C:\A matches its prefix and has a backslash next, so it
    // is inside; C:\AB has B next, so it is not. An ancestor ending in a backslash, such as C:\,
    // contains every longer folder with that prefix.
    if (folder.size() < ancestor.size() ||
        compareNoCase(folder.substr(0, ancestor.size()), ancestor) != 0) {
        return false;
    }
    return folder.size() == ancestor.size() || ancestor.back() == '\\' ||
           folder[ancestor.size()] == '\\';
}

// A copied folder pasted into itself or one of its own sub-folders would copy without end.
bool pasteWouldRecurse(const ProgramState& state, Side destination, std::string_view folder) {
    // Rows copied from the other side live on different storage, so pasting them cannot reach
    // themselves.
    if (state.clipboardSide != destination) {
        return false;
    }
    const FileEntryList& rows = state.clipboardList;
    for (std::int32_t row = 0; row < rows.rowCount(); ++row) {
        if (rows.kindAt(row) != RowKind::Folder) {
            continue;
        }
        // A row whose path cannot be joined is not checked.
        const std::optional<std::string> copied = joinPath(state.clipboardFolder, rows.nameAt(row));
        if (copied && isSameOrInside(folder, *copied)) {
            return true;
        }
    }
    return false;
}

TransferKind transferKindOf(Side from, Side to) {
    if (from == SideVna) {
        return to == SideVna ? TransferKind::InstrumentToInstrument : TransferKind::InstrumentToPc;
    }
    return to == SideVna ? TransferKind::PcToInstrument : TransferKind::PcToPc;
}

}  // namespace

void formatDialogCaption(ProgramState& state, Side side) {
    state.dialogCaption = windowTitleOf(state, side) + "   " + currentFolderOf(state, side);
    // Longer captions are cut to kCaptionMax bytes.
    if (state.dialogCaption.size() > kCaptionMax) {
        state.dialogCaption.resize(kCaptionMax);
    }
}

void pasteClipboard(ProgramState& state, UserInterface& ui) {
    const Side side = activeIsVna(state) ? SideVna : SidePc;
    const std::string folder = currentFolderOf(state, side);
    const std::string& title = windowTitleOf(state, side);
    formatDialogCaption(state, side);
    // An empty folder means the window shows its drive list, where nothing can be pasted.
    if (folder.empty()) {
        notice(ui, title, "Must select a drive first");
        return;
    }
    // Zero or less covers both no Copy yet and a Copy that counted nothing.
    if (state.clipboardCount <= 0) {
        state.dialogs.messageText = "No files to copy to " + title;
        notice(ui, state.dialogCaption, state.dialogs.messageText);
        return;
    }
    // Same side and the same folder, ignoring case, would copy every file onto itself.
    if (state.clipboardSide == side && compareNoCase(state.clipboardFolder, folder) == 0) {
        notice(ui, state.dialogCaption, "Cannot copy Files to same Folder");
        return;
    }
    if (pasteWouldRecurse(state, side, folder)) {
        notice(ui, state.dialogCaption, "Cannot copy a Folder into itself");
        return;
    }
    state.dialogs.messageText =
        "Copy " + std::to_string(state.clipboardCount) + " Files and Folders to " + folder + " ?";
    if (!ask(state, ui, state.dialogs.messageText)) {
        return;
    }
    const TransferKind kind = transferKindOf(state.clipboardSide, side);
    // The count is above zero here, so the cast keeps its value.
    state.dialogs.progressTotal = static_cast<std::uint32_t>(state.clipboardCount);
    state.dialogs.messageText = "COPYING From " + windowTitleOf(state, state.clipboardSide) + "...";
    openProgressBox(state, ui);
    setBusyCursor(state, ui);
    const std::uint32_t failures =
        transferTree(state, ui, state.clipboardList, kind, state.clipboardFolder, folder, true);
    // The cursor and progress box are restored whatever transferTree returned.
    setIdleCursor(state, ui);
    closeProgressBox(state, ui);
    // After a failure the destination is not listed again.
    if (failures > 0) {
        notice(ui, state.dialogCaption, "Could not copy some files!");
        return;
    }
    refreshSide(state, ui, side);
}

void createFolder(ProgramState& state, UserInterface& ui) {
    const Side side = activeIsVna(state) ? SideVna : SidePc;
    const std::string folder = currentFolderOf(state, side);
    formatDialogCaption(state, side);
    if (folder.empty()) {
        notice(ui, windowTitleOf(state, side), "Must select a Drive first");
        return;
    }
    state.dialogs.dialogAccepted = false;
    // The text box starts empty, and dialogAccepted is cleared so that only OK leads on.
    state.dialogs.entryText.clear();
    ui.askText(state.dialogCaption, "Enter a Folder Name");
    if (!state.dialogs.dialogAccepted) {
        return;
    }
    const std::string& name = state.dialogs.entryText;
    // When joinPath gives no path nothing is created, and the message falls back to folder,
    // backslash and name.
    const std::optional<std::string> path = joinPath(folder, name);
    bool success = false;
    if (path) {
        if (side == SidePc) {
            success = state.pcFiles.createFolder(*path);
        } else if (name.find('\'') == std::string::npos) {
            // The name goes between single quotes in the command; one inside would end it.
            setReplyTimeout(state.link, kOperationTimeoutS);
            if (openLink(state.link) == LinkDone) {
                // A stop requested before this exchange must not count against it.
                state.stopRequested = false;
                std::string reply;
                // *CLS clears the status first, so the *ESR? answer reflects only the MD command;
                // success needs a finished exchange, no stop meanwhile and an answer of 0.
                success = writeAndRead(state, "*CLS; MD '" + *path + "'; *ESR?", 100, reply) ==
                              LinkDone &&
                          !state.stopRequested && replyNumber(reply) == 0;
            }
            // Called whether or not the link opened.
            closeAndPause(state, ui);
        }
    }
    if (success) {
        refreshSide(state, ui, side);
        return;
    }
    state.dialogs.messageText = "Could not create " + (path ? *path : folder + "\\" + name);
    notice(ui, state.dialogCaption, state.dialogs.messageText);
}

}  // namespace kelvra
