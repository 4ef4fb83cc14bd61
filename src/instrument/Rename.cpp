#include "instrument/Rename.h"

#include <cctype>
#include <optional>
#include <string>

#include "instrument/CopyPaste.h"
#include "instrument/Delete.h"
#include "instrument/Exchange.h"
#include "instrument/InstrumentListing.h"
#include "instrument/InstrumentPath.h"
#include "instrument/ReplyText.h"
#include "instrument/TransferEngine.h"
#include "link/LinkLifecycle.h"
#include "panes/FileEntryList.h"
#include "panes/SortEntries.h"
#include "shell/BusyState.h"
#include "shell/DialogText.h"
#include "shell/Sides.h"

namespace kelvra {

namespace {

// The entry being renamed, and its names and paths.
struct RenameTarget {
    Side side = SidePc;
    bool folder = false;
    std::string folderPath;  // the folder it is in
    std::string oldName;
    std::string newName;
    std::string oldPath;
    std::string newPath;
};

enum class NameTest { Free, Taken, Unknown };

void setDialogText(std::string& target, const std::string& text) {
    target = cutToBytes(text, kDialogTextMax);
}

void notice(UserInterface& ui, std::string_view caption, std::string_view text) {
    ui.showMessageBox(caption, text, kMessageKindOk, kIconQuestion);
}

void noticeWithName(ProgramState& state, UserInterface& ui, std::string_view before,
                    std::string_view name, std::string_view after) {
    setDialogText(state.dialogs.messageText,
                  std::string(before) + std::string(name) + std::string(after));
    notice(ui, state.frameTitle, state.dialogs.messageText);
}

// A reply that carries no number at all (noise on the line) proves nothing, least of all that
// a command went well.
bool holdsNumber(std::string_view reply) {
    std::size_t i = 0;
    while (i < reply.size() && std::isspace(static_cast<unsigned char>(reply[i])) != 0) {
        ++i;
    }
    if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) {
        ++i;
    }
    return i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i])) != 0;
}

// One exchange whose reply is a number: open, clear the stop request, write, read, close and
// pause. nullopt when the link failed, a stop came, or the reply held no number.
std::optional<std::int64_t> exchangeNumber(ProgramState& state, UserInterface& ui,
                                           const std::string& command) {
    setReplyTimeout(state.link, kOperationTimeoutS);
    std::optional<std::int64_t> number;
    if (openLink(state.link) == LinkDone) {
        state.stopRequested = false;
        std::string reply;
        if (writeAndRead(state, command, kStatusReplyMax, reply) == LinkDone &&
            !state.stopRequested && holdsNumber(reply)) {
            number = replyNumber(reply);
        }
    }
    closeAndPause(state, ui);
    return number;
}

bool commandSucceeds(ProgramState& state, UserInterface& ui, const std::string& command) {
    return exchangeNumber(state, ui, command) == 0;
}

std::string quoted(std::string_view path) {
    return "'" + std::string(path) + "'";
}

// The first selected File or Folder row in list order.
std::optional<std::int32_t> firstSelectedEntry(const FileEntryList& list) {
    for (std::int32_t row = 0; row < list.rowCount(); ++row) {
        const RowKind kind = list.kindAt(row);
        if (list.isSelectedAt(row) && (kind == RowKind::File || kind == RowKind::Folder)) {
            return row;
        }
    }
    return std::nullopt;
}

// Forms both paths. Both names must name one entry of the folder (a new name may not lead
// elsewhere, an old one from the instrument is untrusted), and paths sent to the instrument sit
// between single quotes, so they may not hold one.
bool formPaths(RenameTarget& target) {
    const std::optional<std::string> oldPath = joinPath(target.folderPath, target.oldName);
    const std::optional<std::string> newPath = joinPath(target.folderPath, target.newName);
    if (!oldPath || !newPath || !isSafeEntryName(target.oldName) ||
        !isSafeEntryName(target.newName)) {
        return false;
    }
    if (target.side == SideVna &&
        (oldPath->find('\'') != std::string::npos || newPath->find('\'') != std::string::npos)) {
        return false;
    }
    target.oldPath = *oldPath;
    target.newPath = *newPath;
    return true;
}

// Whether the new name is free. For a folder the test makes the new folder.
NameTest testNewName(ProgramState& state, UserInterface& ui, const RenameTarget& target) {
    if (target.side == SideVna && !target.folder) {
        const std::optional<std::int64_t> exists =
            exchangeNumber(state, ui, "EXISTF? " + quoted(target.newPath));
        if (!exists) {
            return NameTest::Unknown;
        }
        return *exists == 1 ? NameTest::Taken : NameTest::Free;
    }
    if (target.side == SideVna) {
        return commandSucceeds(state, ui, "*CLS; MD " + quoted(target.newPath) + "; *ESR?")
                   ? NameTest::Free
                   : NameTest::Taken;
    }
    if (!target.folder) {
        // Any entry of that name, readable or not, folder or file, is in the way.
        const PcFileSystem& files = state.pcFiles;
        const bool taken = files.fileExists(target.newPath) || files.folderExists(target.newPath) ||
                           files.isLink(target.newPath);
        return taken ? NameTest::Taken : NameTest::Free;
    }
    return state.pcFiles.createFolder(target.newPath) ? NameTest::Free : NameTest::Taken;
}

// The old instrument folder's tree copied into the new folder, under the progress box, which
// counts every entry twice: once copied, once deleted.
bool copyInstrumentTree(ProgramState& state, UserInterface& ui, const RenameTarget& target) {
    const std::int32_t count = countFolder(state, ui, SideVna, target.oldPath);
    state.dialogs.progressTotal = static_cast<std::uint32_t>(count > 0 ? count : 0) * 2;
    setDialogText(state.dialogs.messageText, "MOVING " + windowTitleOf(state, SideVna) + "...");
    openProgressBox(state, ui);
    const std::uint32_t failures = transferFolder(state, ui, TransferKind::InstrumentToInstrument,
                                                  target.oldPath, target.newPath);
    // Cancel ends the copy early, and a listing that failed looks like an empty folder: either
    // way the new tree would lack entries of the old one, which must not be deleted then.
    return failures == 0 && !state.dialogs.progressCancel &&
           countFolder(state, ui, SideVna, target.newPath) == count;
}

// Makes the new entry. A PC folder is moved whole, which completes the rename by itself.
bool createNew(ProgramState& state, UserInterface& ui, const RenameTarget& target) {
    if (target.side == SideVna) {
        if (target.folder) {
            return copyInstrumentTree(state, ui, target);
        }
        return commandSucceeds(
            state, ui,
            "*CLS; COPY " + quoted(target.oldPath) + ", " + quoted(target.newPath) + "; *ESR?");
    }
    if (target.folder) {
        // The folder made by the name test only held the name.
        state.pcFiles.removeFolder(target.newPath);
        return state.pcFiles.move(target.oldPath, target.newPath);
    }
    // The name was found free: an entry that appeared since is kept, not overwritten.
    return state.pcFiles.copyFile(target.oldPath, target.newPath, true);
}

bool removeOld(ProgramState& state, UserInterface& ui, const RenameTarget& target) {
    if (target.side == SideVna) {
        if (target.folder) {
            return deleteFolder(state, ui, SideVna, target.oldPath) == 0 &&
                   !state.dialogs.progressCancel;
        }
        return commandSucceeds(state, ui, "*CLS; DEL " + quoted(target.oldPath) + "; *ESR?");
    }
    return state.pcFiles.deleteFile(target.oldPath);
}

// Asks for the new name and carries the rename out. True when it is complete.
bool renameEntry(ProgramState& state, UserInterface& ui, RenameTarget& target) {
    state.dialogs.dialogAccepted = false;
    state.dialogs.entryText = target.oldName;
    ui.askText(state.dialogCaption, "Rename the File or Folder");
    if (!state.dialogs.dialogAccepted) {
        return false;
    }
    target.newName = state.dialogs.entryText;
    state.dialogs.dialogAccepted = false;
    if (compareNoCase(target.newName, target.oldName) == 0 || isBlankText(target.newName)) {
        notice(ui, state.frameTitle, "Name of File or Folder not changed!");
        return false;
    }
    setDialogText(state.dialogs.messageText,
                  "Rename '" + target.oldName + "' to '" + target.newName + "' ?");
    ui.showMessageBox(state.dialogCaption, state.dialogs.messageText, kMessageKindOkCancel,
                      kIconQuestionBlue);
    if (!state.dialogs.dialogAccepted) {
        return false;
    }

    if (!formPaths(target)) {
        noticeWithName(state, ui, "Unable to create the new File or Folder ", target.newName, "!");
        return false;
    }
    switch (testNewName(state, ui, target)) {
        case NameTest::Unknown:
            return false;
        case NameTest::Taken:
            noticeWithName(state, ui, "File or Folder ", target.newName, " already exists!");
            return false;
        case NameTest::Free:
            break;
    }

    setBusyCursor(state, ui);
    if (!createNew(state, ui, target)) {
        if (state.progressBoxOpen) {
            closeProgressBox(state, ui);
        }
        setIdleCursor(state, ui);
        noticeWithName(state, ui, "Unable to create the new File or Folder ", target.newName, "!");
        return false;
    }
    if (target.side == SidePc && target.folder) {
        return true;
    }
    const bool removed = removeOld(state, ui, target);
    if (state.progressBoxOpen) {
        closeProgressBox(state, ui);
    }
    if (!removed) {
        noticeWithName(state, ui, "Unable to remove the old File or Folder ", target.oldName, "!");
        return false;
    }
    return true;
}

}  // namespace

void renameSelection(ProgramState& state, UserInterface& ui) {
    const Side side = activeIsVna(state) ? SideVna : SidePc;
    FileEntryList& list = listOf(state, side);
    const std::string folder = currentFolderOf(state, side);
    formatDialogCaption(state, side);
    const std::optional<std::int32_t> row =
        folder.empty() ? std::nullopt : firstSelectedEntry(list);
    if (!row) {
        setDialogText(state.dialogs.entryText,
                      "No File or Folder selected to Rename in " + windowTitleOf(state, side));
        notice(ui, state.frameTitle, state.dialogs.entryText);
        return;
    }

    RenameTarget target;
    target.side = side;
    target.folder = list.kindAt(*row) == RowKind::Folder;
    target.folderPath = folder;
    target.oldName = list.nameAt(*row);
    const bool complete = renameEntry(state, ui, target);

    setIdleCursor(state, ui);
    list.setAllSelected(false);
    // The row keeps its place and its size. Should the list have been read again meanwhile, the
    // row is no longer where it was, and the list is read again now.
    if (complete && list.nameAt(*row) == target.oldName) {
        list.setNameAt(*row, target.newName);
        ui.invalidateWindow(side);
        return;
    }
    refreshSide(state, ui, side);
}

}  // namespace kelvra
