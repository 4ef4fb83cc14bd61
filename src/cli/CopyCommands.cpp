/*
 * Implements get, put and cp. Each one settles its destination folder and looks up its source rows
 * through NamedRows. copyRows then follows the desktop paste sequence: it counts every file and
 * folder, asks one question, transfers each group under a progress box and a busy cursor, and
 * gives one notice if any file failed. cp also refuses copying into a source's own folder or into
 * a copied folder.
 */
#include <string>
#include <vector>

#include "cli/CliPaths.h"
#include "cli/Commands.h"
#include "cli/NamedRows.h"
#include "instrument/InstrumentPath.h"
#include "instrument/TransferEngine.h"
#include "panes/SortEntries.h"
#include "shell/BusyState.h"

namespace kelvra::cli {

namespace {

// Where the copy goes: the folder in the form of its side, and as the user knows it.
struct Destination {
    std::string folder;
    std::string shown;
};

// Copies the found rows the way Paste does: one question for all of them with their count
// through every folder level, the progress box, the walk, and one notice when rows failed.
ExitStatus copyRows(Session& session, RowLookup& lookup, TransferKind kind, Side from,
                    const Destination& to) {
    ProgramState& state = session.state;
    TerminalUserInterface& ui = session.ui;
    // Checked before the empty case, so a lost link reports Unreachable rather than SomeFailed.
    if (lookup.unreachable) {
        return ExitStatus::Unreachable;
    }
    if (lookup.groups.empty()) {
        return ExitStatus::SomeFailed;
    }
    std::int32_t count = 0;
    for (const NamedRows& group : lookup.groups) {
        count += countTree(state, ui, group.rows, from, group.folder, true);
    }
    // Cleared before the box is shown, and read after it as the user's answer.
    state.dialogs.dialogAccepted = false;
    state.dialogs.messageText =
        "Copy " + std::to_string(count) + " Files and Folders to " + to.shown + " ?";
    ui.showMessageBox(state.dialogCaption, state.dialogs.messageText, kMessageKindOkCancel,
                      kIconQuestionBlue);
    if (!state.dialogs.dialogAccepted) {
        return outcome(session);
    }
    state.dialogs.progressTotal = static_cast<std::uint32_t>(count);
    state.dialogs.messageText =
        "COPYING From " + (from == SideVna ? state.vnaWindowTitle : state.pcWindowTitle) + "...";
    // When the copy comes from the PC, its paths are shown as host paths while the copy runs.
    ui.showPcPathsAsHost(from == SidePc);
    openProgressBox(state, ui);
    setBusyCursor(state, ui);
    std::uint32_t failures = 0;
    for (const NamedRows& group : lookup.groups) {
        failures += transferTree(state, ui, group.rows, kind, group.folder, to.folder, true);
    }
    // The cursor and the progress box are restored before the failure notice is shown.
    setIdleCursor(state, ui);
    closeProgressBox(state, ui);
    if (failures > 0) {
        ui.showMessageBox(state.dialogCaption, "Could not copy some files!", kMessageKindOk,
                          kIconQuestion);
    }
    return outcome(session, lookup.missing);
}

// The sources are every argument but the last; the last is the destination folder.
std::span<const std::string> sourcesOf(const Session& session) {
    const std::vector<std::string>& arguments = session.options.arguments;
    // The argument counts in kCommands give get, put and cp at least two arguments, so at least
    // one source remains.
    return std::span<const std::string>(arguments).first(arguments.size() - 1);
}

// The instrument folder the copy goes to must be there; telling so otherwise.
bool checkInstrumentDestination(Session& session, const std::string& folder) {
    if (instrumentFolderExists(session, folder)) {
        return true;
    }
    tell(folder + ": no such folder on the instrument");
    return false;
}

}  // namespace

ExitStatus runGet(Session& session) {
    ProgramState& state = session.state;
    const std::string& hostFolder = session.options.arguments.back();
    // A destination with no PC form is a usage error, while a missing folder means nothing was
    // copied.
    const std::optional<std::string> folder = hostToPc(state.pcFiles.drives(), hostFolder);
    if (!folder) {
        tell(hostFolder + ": cannot be used as a PC folder");
        return ExitStatus::Usage;
    }
    if (!state.pcFiles.folderExists(*folder)) {
        tell(hostFolder + ": no such folder");
        return ExitStatus::SomeFailed;
    }
    RowLookup lookup = findInstrumentRows(session, sourcesOf(session));
    return copyRows(session, lookup, TransferKind::InstrumentToPc, SideVna,
                    Destination{*folder, hostFolder});
}

ExitStatus runPut(Session& session) {
    const std::string& folder = session.options.arguments.back();
    RowLookup lookup = findPcRows(session, sourcesOf(session));
    // The sources are checked before the instrument folder, so a put with no found sources stops
    // before asking the instrument anything.
    if (lookup.groups.empty()) {
        return ExitStatus::SomeFailed;
    }
    if (!checkInstrumentDestination(session, folder)) {
        return ExitStatus::SomeFailed;
    }
    return copyRows(session, lookup, TransferKind::PcToInstrument, SidePc,
                    Destination{folder, folder});
}

ExitStatus runCp(Session& session) {
    const std::string& folder = session.options.arguments.back();
    RowLookup lookup = findInstrumentRows(session, sourcesOf(session));
    for (const NamedRows& group : lookup.groups) {
        // Refuses a destination equal to a source's own folder, compared without regard to case.
        if (compareNoCase(group.folder, folder) == 0) {
            tell("Cannot copy Files to same Folder");
            return ExitStatus::SomeFailed;
        }
        for (std::int32_t row = 0; row < group.rows.rowCount(); ++row) {
            const std::optional<std::string> copied =
                joinPath(group.folder, group.rows.nameAt(row));
            if (group.rows.kindAt(row) == RowKind::Folder && copied &&
                isSameOrInside(folder, *copied)) {
                tell("Cannot copy a Folder into itself");
                return ExitStatus::SomeFailed;
            }
        }
    }
    // The destination is checked only when sources were found and the link was reached. Otherwise
    // copyRows reports Unreachable or SomeFailed itself.
    if (!lookup.unreachable && !lookup.groups.empty() &&
        !checkInstrumentDestination(session, folder)) {
        return ExitStatus::SomeFailed;
    }
    return copyRows(session, lookup, TransferKind::InstrumentToInstrument, SideVna,
                    Destination{folder, folder});
}

}  // namespace kelvra::cli
