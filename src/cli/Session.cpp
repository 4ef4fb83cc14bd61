#include "cli/Session.h"

#include "cli/Connection.h"
#include "cli/Interrupt.h"
#include "cli/Printable.h"
#include "instrument/Exchange.h"
#include "instrument/InstrumentListing.h"
#include "link/SocketTransport.h"

namespace kelvra::cli {

void tell(std::string_view message) {
    std::fprintf(stderr, "kelvra-cli: %s\n", printable(message).c_str());
    std::fflush(stderr);
}

ExitStatus identify(Session& session) {
    ProgramState& state = session.state;
    const LinkStatus status = identifyInstrument(state, session.ui);
    if (interruptRequested()) {
        tell("stopped");
        return ExitStatus::SomeFailed;
    }
    if (status != LinkDone) {
        // The link keeps the detail of its last failure; a greeting there means the connection
        // was made and it was the answer that failed.
        const std::string& detail = state.link.statusText;
        const std::string where = describeConnection(state);
        if (detail.starts_with(std::string_view(kGreeting, kGreetingCompared))) {
            tell("the instrument over " + where + " accepted the connection but did not answer");
        } else if (!detail.empty()) {
            tell("the instrument could not be reached over " + where + " (" + detail + ")");
        } else {
            tell("the instrument could not be reached over " + where);
        }
        return ExitStatus::Unreachable;
    }
    if (!state.instrumentIdentified) {
        tell("the instrument over " + describeConnection(state) + " did not identify itself");
        return ExitStatus::Unreachable;
    }
    return ExitStatus::Done;
}

bool instrumentFolderExists(Session& session, const std::string& folder) {
    if (folder.size() == 3) {
        return true;
    }
    // The check is an operation of its own: the stop flag that the listing before it set on
    // finishing must not end it (a GPIB open, unlike a socket connect, runs no wait to clear it).
    session.state.stopRequested = false;
    return queryNumberIs(session.state, session.ui, "EXISTD? '" + folder + "'", 1);
}

ExitStatus outcome(const Session& session, int missing) {
    if (interruptRequested()) {
        tell("stopped");
        return ExitStatus::SomeFailed;
    }
    if (session.ui.questionDeclined()) {
        tell("nothing done");
        return ExitStatus::SomeFailed;
    }
    return session.ui.noticesShown() > 0 || missing > 0 ? ExitStatus::SomeFailed : ExitStatus::Done;
}

}  // namespace kelvra::cli
