/*
 * Implements the information commands. idn opens the link itself to ask the identification again,
 * then prints the model and serial with the family that identify found earlier. drives prints the
 * Drive rows of the instrument's listing. ls prints each file and folder row of one folder, with
 * its size and an optional filter. Every name from the instrument goes through printable before it
 * reaches the output. A listing that is not answered gives Unreachable, while a missing folder or
 * no drives gives SomeFailed.
 */
#include <string>

#include "cli/CliPaths.h"
#include "cli/Commands.h"
#include "cli/Printable.h"
#include "instrument/Exchange.h"
#include "instrument/InstrumentListing.h"
#include "instrument/ReplyText.h"
#include "link/LinkLifecycle.h"
#include "shell/BusyState.h"

namespace kelvra::cli {

namespace {

// The most reply bytes that writeAndRead is allowed to take for the identification query.
constexpr std::uint32_t kIdentityReplyMax = 100;

// The identification keeps only the title it makes of the model and the serial number; idn
// asks again to print them exactly as the instrument gives them.
std::optional<Identity> askIdentity(Session& session) {
    ProgramState& state = session.state;
    // Set before the link opens, so that the query below waits for its reply no longer than the
    // identification timeout.
    setReplyTimeout(state.link, kIdentifyTimeoutS);
    std::string reply;
    LinkStatus status = openLink(state.link);
    if (status == LinkDone) {
        // Cleared only once the link is open, so a stop left over from an earlier operation does
        // not end the query. A stop raised during the query is still seen below.
        state.stopRequested = false;
        status = writeAndRead(state, "FMT0; *IDN?", kIdentityReplyMax, reply);
    }
    // The link is closed whether or not the open and the query succeeded, and before the result is
    // judged.
    closeAndPause(state, session.ui);
    // A stop requested during the exchange throws away even a complete reply.
    if (status != LinkDone || state.stopRequested) {
        return std::nullopt;
    }
    return parseIdentification(reply);
}

}  // namespace

ExitStatus runIdn(Session& session) {
    const std::optional<Identity> identity = askIdentity(session);
    if (!identity) {
        tell("the instrument did not answer the identification again");
        return ExitStatus::Unreachable;
    }
    // The family is printed as its number and comes from the earlier identification, not from this
    // reply.
    std::fprintf(session.out, "%s %s family %d\n", printable(identity->model).c_str(),
                 printable(identity->serial).c_str(),
                 static_cast<int>(session.state.instrumentFamily));
    return ExitStatus::Done;
}

ExitStatus runDrives(Session& session) {
    ProgramState& state = session.state;
    listVnaView(state, session.ui, {});
    std::int32_t drives = 0;
    for (std::int32_t row = 0; row < state.vnaList.rowCount(); ++row) {
        if (state.vnaList.kindAt(row) == RowKind::Drive) {
            std::fprintf(session.out, "%s\n", printable(state.vnaList.nameAt(row)).c_str());
            ++drives;
        }
    }
    if (drives == 0) {
        tell("the instrument listed no drives");
        return ExitStatus::SomeFailed;
    }
    return ExitStatus::Done;
}

ExitStatus runLs(Session& session) {
    ProgramState& state = session.state;
    const std::string& folder = session.options.arguments[0];
    const std::string& filter = session.options.filter;
    FileEntryList list(false);
    // The last argument is true only when a filter was given.
    if (!listInstrumentFolder(state, session.ui, list, folder, filter, !filter.empty())) {
        tell("the instrument did not answer the listing of " + folder);
        return ExitStatus::Unreachable;
    }
    // An empty answer is also what a folder that is not there gives.
    if (list.rowCount() <= 1 && !instrumentFolderExists(session, folder)) {
        // Reached only when the listing held its Path row alone and EXISTD? did not confirm the
        // folder. A folder with rows costs no extra query.
        tell(folder + ": no such folder on the instrument");
        return ExitStatus::SomeFailed;
    }
    // Row 0 is the Path row, so printing starts at row 1. Drive and other kinds are skipped.
    for (std::int32_t row = 1; row < list.rowCount(); ++row) {
        const RowKind kind = list.kindAt(row);
        if (kind != RowKind::File && kind != RowKind::Folder) {
            continue;
        }
        // The kind is left-aligned in 6 columns and the size right-aligned in 10, so "file" is
        // followed by nine spaces before a size of 1234.
        std::fprintf(session.out, "%-6s %10lu %s\n", kind == RowKind::Folder ? "folder" : "file",
                     static_cast<unsigned long>(list.sizeAt(row)),
                     printable(list.nameAt(row)).c_str());
    }
    // A write error on the output turns an otherwise complete listing into SomeFailed.
    return std::ferror(session.out) ? ExitStatus::SomeFailed : ExitStatus::Done;
}

}  // namespace kelvra::cli
