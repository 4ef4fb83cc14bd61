/*
 * Turns command-line paths into copies of listing rows, as a window's selection would give them.
 * Each path is split into folder and name, and the folder is listed again only when it differs
 * from the previous path's. As a result, consecutive paths in one folder share a listing and a
 * group. A name not found is told and counted in missing. An instrument listing that is not
 * answered ends the lookup at once, with unreachable set.
 */
#include "cli/NamedRows.h"

#include <filesystem>
#include <system_error>

#include "cli/CliPaths.h"
#include "instrument/InstrumentListing.h"
#include "panes/PcListing.h"
#include "panes/SortEntries.h"

namespace kelvra::cli {

namespace {

// The row of `name` in a listing (its first row, the Path row, never matches); -1 when absent.
std::int32_t findRow(const FileEntryList& list, std::string_view name, bool caseFolds) {
    // The exact spelling is tried over the whole listing first, so a name that differs only in
    // case from another row still finds its own row.
    for (std::int32_t row = 1; row < list.rowCount(); ++row) {
        const RowKind kind = list.kindAt(row);
        if ((kind == RowKind::File || kind == RowKind::Folder) && list.nameAt(row) == name) {
            return row;
        }
    }
    // With folding, "data.s2p" finds a row "DATA.S2P" when no row is spelt exactly so. The first
    // such row in listing order wins.
    if (caseFolds) {
        for (std::int32_t row = 1; row < list.rowCount(); ++row) {
            const RowKind kind = list.kindAt(row);
            if ((kind == RowKind::File || kind == RowKind::Folder) &&
                compareNoCase(list.nameAt(row), name) == 0) {
                return row;
            }
        }
    }
    return -1;
}

// Compares exactly, from row 0. Because the stored name is the listing's own spelling, one row
// named twice in different cases is stored once.
bool holdsName(const FileEntryList& rows, std::string_view name) {
    for (std::int32_t row = 0; row < rows.rowCount(); ++row) {
        if (rows.nameAt(row) == name) {
            return true;
        }
    }
    return false;
}

// Adds the found row to the last group when it lies in the same folder, else to a new group.
void addRow(RowLookup& lookup, const std::string& folder, const FileEntry& entry) {
    // Only the last group is compared, so paths in folders X, Y, X in turn give three groups, two
    // of them for X. Duplicates are caught only within one group.
    if (lookup.groups.empty() || lookup.groups.back().folder != folder) {
        lookup.groups.emplace_back();
        lookup.groups.back().folder = folder;
    }
    FileEntryList& rows = lookup.groups.back().rows;
    if (!holdsName(rows, entry.name)) {
        FileEntry copy = entry;
        // The copy always starts unselected, whatever the listing row held.
        copy.selected = false;
        rows.appendEntry(copy);
    }
}

}  // namespace

RowLookup findInstrumentRows(Session& session, std::span<const std::string> paths) {
    RowLookup lookup;
    // One listing is reused and replaced whenever the folder changes. addRow copies the found row
    // out of it before that happens.
    FileEntryList listing(false);
    std::string listed;
    bool listedOnce = false;
    for (const std::string& path : paths) {
        const PathParts parts = splitLastName(path);
        if (!listedOnce || parts.folder != listed) {
            // Listed without a filter, so that any row of the folder can be named.
            if (!listInstrumentFolder(session.state, session.ui, listing, parts.folder, {},
                                      false)) {
                tell("the instrument did not answer the listing of " + parts.folder);
                // The groups gathered so far come back too, but runRm checks this flag first and
                // deletes nothing.
                lookup.unreachable = true;
                return lookup;
            }
            listed = parts.folder;
            listedOnce = true;
        }
        const std::int32_t row = findRow(listing, parts.name, true);
        if (row < 0) {
            tell(path + ": not found on the instrument");
            ++lookup.missing;
            continue;
        }
        addRow(lookup, parts.folder, listing.entryAt(row));
    }
    return lookup;
}

RowLookup findPcRows(Session& session, std::span<const std::string> hostPaths) {
    RowLookup lookup;
    ProgramState& state = session.state;
    FileEntryList listing(false);
    std::string listed;
    bool listedOnce = false;
    for (const std::string& hostPath : hostPaths) {
        // A failed mapping gives an empty PathParts, so both an unmappable path and one with no
        // last name meet the empty-name test below.
        const std::optional<std::string> pc = hostToPc(state.pcFiles.drives(), hostPath);
        const PathParts parts = pc ? splitLastName(*pc) : PathParts{};
        if (parts.name.empty()) {
            tell(hostPath +
                 ": cannot be copied (a path of at most 259 characters naming a file "
                 "or folder, without backslashes, is needed)");
            ++lookup.missing;
            continue;
        }
        if (!listedOnce || parts.folder != listed) {
            listPcFolder(listing, state.pcFiles.drives(), parts.folder, {}, false,
                         state.stopRequested);
            listed = parts.folder;
            listedOnce = true;
        }
        const std::int32_t row = findRow(listing, parts.name, false);
        if (row < 0) {
            std::error_code ignored;
            // exists only chooses the wording: a path that is there but has no File or Folder row
            // is told apart from one that is absent. With the error_code overload, a failing check
            // reads as absent.
            tell(hostPath + (std::filesystem::exists(std::string(hostPath), ignored)
                                 ? ": not a file or folder that can be copied"
                                 : ": no such file or folder"));
            ++lookup.missing;
            continue;
        }
        addRow(lookup, parts.folder, listing.entryAt(row));
    }
    return lookup;
}

// Counts every row from 0, as runRm walks them, so a row named twice in one group counts once.
std::int32_t rowCount(const RowLookup& lookup) {
    std::int32_t count = 0;
    for (const NamedRows& group : lookup.groups) {
        count += group.rows.rowCount();
    }
    return count;
}

}  // namespace kelvra::cli
