/*
 * Gives the link its outside hooks, times operations on the link's clock, and opens and closes the
 * connection by dispatching on interfaceKind to the GPIB, socket or VISA transport. openLink
 * records a GPIB success in connectedKind, so a repeated open skips the board setup. closeLink
 * calls the close of each transport, whichever was open, and destroyLink then also stops the
 * socket library and the VISA library.
 */
#include "link/LinkLifecycle.h"

#include "link/GpibTransport.h"
#include "link/SocketTransport.h"
#include "link/VisaTransport.h"

namespace kelvra {

void attachLink(InstrumentLink& link, TickClock* clock, MessagePump* pump, bool* stopFlag) {
    link.clock = clock;
    link.pump = pump;
    link.stopRequested = stopFlag;
}

void markStart(InstrumentLink& link) {
    link.startTick = linkClock(link).nowMs();
}

std::uint32_t elapsedMs(const InstrumentLink& link) {
    return ticksBetween(link.startTick, linkClock(link).nowMs());
}

LinkStatus openLink(InstrumentLink& link) {
    switch (link.interfaceKind) {
        case KindGpib:
            if (link.connectedKind == KindGpib) {
                return LinkDone;
            }
            if (openGpib(link) == LinkDone) {
                link.connectedKind = KindGpib;
                return LinkDone;
            }
            // A failed open leaves connectedKind at none, so the next openLink tries the board
            // again.
            link.connectedKind = KindNone;
            return LinkFailed;
        case KindTcpip:
            return connectSocket(link);
        default:
            // USB, VXI-11 and any other kind go through the VISA library.
            return openVisaSession(link);
    }
}

void closeLink(InstrumentLink& link) {
    // A board descriptor of 0 is only forgotten, never taken offline.
    if (link.gpibDescriptor > 0) {
        link.gpib.ibonl(link.gpibDescriptor, 0);
    }
    link.gpibDescriptor = -1;
    closeSocket(link);
    closeVisaSession(link);
    link.connectedKind = KindNone;
}

void destroyLink(InstrumentLink& link) {
    closeLink(link);
    stopWinsock(link);
    closeVisa(link);
}

}  // namespace kelvra
