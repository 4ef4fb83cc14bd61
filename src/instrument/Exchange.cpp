/*
 * Building blocks for talking to the instrument over the link held in ProgramState. writeAndRead
 * sends one command and reads one reply on a link the caller has already opened. queryNumberIs
 * wraps that in a whole exchange: set the time-out, open, query, close. After every close,
 * postClosePause waits half a second, but only for family 2 on TCP/IP.
 */
#include "instrument/Exchange.h"

#include <vector>

#include "instrument/ReplyText.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "shell/BusyState.h"

namespace kelvra {

void postClosePause(ProgramState& state, UserInterface& ui) {
    if (state.instrumentFamily == 2 && state.link.interfaceKind == KindTcpip) {
        ui.pauseWithFrameEvents(500);
    }
}

void closeAndPause(ProgramState& state, UserInterface& ui) {
    closeLink(state.link);
    postClosePause(state, ui);
}

LinkStatus writeAndRead(ProgramState& state, std::string_view command, std::uint32_t capacity,
                        std::string& reply) {
    reply.clear();
    const auto address = static_cast<std::uint16_t>(state.gpibAddress);
    LinkStatus status = writeCommand(state.link, address, command);
    // If a stop is requested during the write, the read is skipped and LinkDone is still returned,
    // so callers must check stopRequested as well as the status.
    if (status != LinkDone || state.stopRequested) {
        return status;
    }
    // The buffer has one byte more than capacity, and the copy below is cut to capacity even when
    // count reports more.
    std::vector<char> buffer(capacity + 1, '\0');
    std::uint32_t count = 0;
    status = readReply(state.link, address, buffer, count);
    if (status == LinkDone) {
        reply.assign(buffer.data(), std::min<std::size_t>(count, capacity));
    }
    return status;
}

bool queryNumberIs(ProgramState& state, UserInterface& ui, std::string_view command,
                   std::int64_t expected) {
    setReplyTimeout(state.link, kOperationTimeoutS);
    bool success = false;
    // closeAndPause runs even when the open fails, so the link is closed after every call.
    if (openLink(state.link) == LinkDone && !state.stopRequested) {
        std::string reply;
        success = writeAndRead(state, command, kStatusReplyMax, reply) == LinkDone &&
                  !state.stopRequested && replyNumber(reply) == expected;
    }
    closeAndPause(state, ui);
    return success;
}

}  // namespace kelvra
