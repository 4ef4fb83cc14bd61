#include <string>

#include "cli/CliPaths.h"
#include "cli/Commands.h"
#include "cli/NamedRows.h"
#include "instrument/CopyPaste.h"
#include "instrument/Delete.h"
#include "instrument/InstrumentListing.h"
#include "instrument/Rename.h"
#include "panes/SortEntries.h"
#include "shell/BusyState.h"

namespace kelvra::cli {

namespace {

// Shows `folder` in the instrument's window as the user would open it, so that the window-bound
// operations (Delete, Rename) act on its rows. False when the instrument did not answer.
bool openInstrumentFolder(Session& session, const std::string& folder) {
    ProgramState& state = session.state;
    state.activeSide = SideVna;
    state.vnaPath = folder;
    return listInstrumentFolder(state, session.ui, state.vnaList, folder, state.fileFilter, true);
}

// Selects the window's row of `name`, as a Ctrl+click would; false when there is none.
bool selectRow(FileEntryList& list, std::string_view name) {
    std::int32_t found = -1;
    for (std::int32_t row = 1; row < list.rowCount() && found < 0; ++row) {
        if (list.nameAt(row) == name) {
            found = row;
        }
    }
    for (std::int32_t row = 1; row < list.rowCount() && found < 0; ++row) {
        if (compareNoCase(list.nameAt(row), name) == 0) {
            found = row;
        }
    }
    if (found < 0) {
        return false;
    }
    if (!list.isSelectedAt(found)) {
        list.clickRow(found, kClickCtrl);
    }
    return true;
}

}  // namespace

ExitStatus runMkdir(Session& session) {
    ProgramState& state = session.state;
    const PathParts parts = splitLastName(session.options.arguments[0]);
    // Create Folder in the window showing the parent folder, with the name typed in.
    state.activeSide = SideVna;
    state.vnaPath = parts.folder;
    session.ui.prepareTextAnswer(parts.name);
    createFolder(state, session.ui);
    return outcome(session);
}

ExitStatus runRm(Session& session) {
    ProgramState& state = session.state;
    // Every path is looked up before anything is deleted, so that a missing one is told and
    // one inside a folder deleted earlier is not.
    const RowLookup lookup = findInstrumentRows(session, session.options.arguments);
    if (lookup.unreachable) {
        return ExitStatus::Unreachable;
    }
    for (const NamedRows& group : lookup.groups) {
        if (!openInstrumentFolder(session, group.folder)) {
            tell("the instrument did not answer the listing of " + group.folder);
            return ExitStatus::Unreachable;
        }
        state.vnaList.setAllSelected(false);
        bool any = false;
        for (std::int32_t row = 0; row < group.rows.rowCount(); ++row) {
            // A row gone by now went with a folder deleted before it.
            any = selectRow(state.vnaList, group.rows.nameAt(row)) || any;
        }
        if (!any) {
            continue;
        }
        deleteSelection(state, session.ui);
        forgetClipboard(state);
        if (session.ui.questionDeclined()) {
            break;
        }
    }
    return outcome(session, lookup.missing);
}

ExitStatus runMv(Session& session) {
    ProgramState& state = session.state;
    const PathParts parts = splitLastName(session.options.arguments[0]);
    if (!openInstrumentFolder(session, parts.folder)) {
        tell("the instrument did not answer the listing of " + parts.folder);
        return ExitStatus::Unreachable;
    }
    state.vnaList.setAllSelected(false);
    if (!selectRow(state.vnaList, parts.name)) {
        tell(session.options.arguments[0] + ": not found on the instrument");
        return ExitStatus::SomeFailed;
    }
    session.ui.prepareTextAnswer(session.options.arguments[1]);
    renameSelection(state, session.ui);
    return outcome(session);
}

}  // namespace kelvra::cli
