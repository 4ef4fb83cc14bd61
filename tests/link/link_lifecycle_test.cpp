/*
 * Checks the link's lifecycle. An open on a transport not bound here fails and leaves no
 * connection. A GPIB link already connected is opened without change. A close with nothing open
 * does not pause, while closing an open socket pauses on the link's clock. destroyLink releases
 * the socket library's started state and may be called again. A ScriptedPeer plays the instrument
 * for the socket case.
 */
#include <gtest/gtest.h>

#include "link/InstrumentLink.h"
#include "link/LinkLifecycle.h"
#include "link/SocketTransport.h"
#include "support/LinkTestPump.h"
#include "support/ScriptedPeer.h"

namespace kelvra {
namespace {

TEST(LinkLifecycle, TransportsNotBoundFailCleanlyAndLeaveNoConnection) {
    // No GPIB library is set up here, so GPIB fails like the others; InterfaceKind{12} is a value
    // outside the named kinds.
    for (const InterfaceKind kind : {KindGpib, KindUsb, KindVxi11, InterfaceKind{12}}) {
        SCOPED_TRACE(kind);
        InstrumentLink link;
        link.interfaceKind = kind;
        EXPECT_EQ(openLink(link), LinkFailed);
        EXPECT_EQ(link.connectedKind, KindNone);
        // A close after a failed open is harmless.
        closeLink(link);
        EXPECT_EQ(link.connectedKind, KindNone);
    }
}

TEST(LinkLifecycle, GpibAlreadyConnectedOpensWithoutTouchingAnything) {
    InstrumentLink link;
    link.interfaceKind = KindGpib;
    link.connectedKind = KindGpib;
    link.gpibDescriptor = 5;
    EXPECT_EQ(openLink(link), LinkDone);
    // The stored descriptor is kept as it was.
    EXPECT_EQ(link.gpibDescriptor, 5);
    EXPECT_EQ(link.connectedKind, KindGpib);
}

TEST(LinkLifecycle, CloseWithNothingOpenReturnsWithoutPausing) {
    InstrumentLink link;
    test::SteppingTickClock clock(10);
    attachLink(link, &clock, nullptr, nullptr);
    link.gpibDescriptor = 0;  // a descriptor of 0 is only forgotten
    link.connectedKind = KindUsb;
    closeLink(link);
    // No clock reads shows that no pause was taken.
    EXPECT_EQ(clock.reads(), 0);
    EXPECT_EQ(link.gpibDescriptor, -1);
    EXPECT_EQ(link.connectedKind, KindNone);
}

TEST(LinkLifecycle, ClosingAnOpenSocketPausesAndDestroyToleratesRepeats) {
    // The peer sends its greeting and then keeps the connection open until it is released.
    test::ScriptedPeer peer({test::sendStep("100 Connection accepted\n"), test::holdStep()});
    InstrumentLink link;
    link.interfaceKind = KindTcpip;
    link.ipAddress = "127.0.0.1";
    link.tcpPort = peer.port();
    test::SteppingTickClock clock(10);
    attachLink(link, &clock, nullptr, nullptr);

    ASSERT_EQ(openLink(link), LinkDone);
    EXPECT_EQ(link.connectedKind, KindTcpip);
    EXPECT_EQ(link.winsockStarted, 1);
    EXPECT_TRUE(link.socketHandle.isOpen());

    const int before = clock.reads();
    closeLink(link);
    // Read at +0, +10, ..., +100: the pause ran on the link's clock until 100 ms had passed.
    EXPECT_EQ(clock.reads() - before, 11);
    EXPECT_FALSE(link.socketHandle.isOpen());
    EXPECT_EQ(link.connectedKind, KindNone);
    EXPECT_EQ(link.winsockStarted, 1);  // the library stays started between operations

    destroyLink(link);
    EXPECT_EQ(link.winsockStarted, 0);
    // A second destroy finds nothing to release and leaves the link unconnected.
    destroyLink(link);
    EXPECT_EQ(link.connectedKind, KindNone);
    peer.release();
    EXPECT_EQ(peer.finish(), "");
}

}  // namespace
}  // namespace kelvra
