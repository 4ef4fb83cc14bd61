/*
 * Tests openLink over TCP against a loopback peer started with startPeer, where the greeting the
 * server sends decides success. After each outcome the tests check statusText, connectedKind and
 * whether the socket handle is open. Further tests cover a refused port, an address that is not
 * IPv4, a server that never greets (ended by time-out or by the stop flag), and a second open on a
 * live link.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopbackSession.h"
#include "link/SocketTransport.h"

namespace kelvra {
namespace {

using test::LoopbackSession;

struct GreetingCase {
    const char* name;
    std::vector<test::PeerStep> script;
    LinkStatus status;
    std::string statusText;
};

TEST(SocketConnect, JudgesTheGreetingByItsFirstEightCharacters) {
    // Only the first eight characters, "100 Conn", must match: "100 Connxyz" passes, "100 Con" has
    // seven and fails. Whatever was received lands in statusText either way.
    const GreetingCase cases[] = {
        {"whole greeting",
         {test::sendStep("100 Connection accepted\r\n"), test::holdStep()},
         LinkDone,
         "100 Connection accepted\r\n"},
        {"same start, other end",
         {test::sendStep("100 Connxyz"), test::holdStep()},
         LinkDone,
         "100 Connxyz"},
        {"too short", {test::sendStep("100 Con"), test::holdStep()}, LinkFailed, "100 Con"},
        {"other server",
         {test::sendStep("200 Busy\n"), test::holdStep()},
         LinkFailed,
         "200 Busy\n"},
        {"closed at once counts as accepted", {test::closeStep(), test::holdStep()}, LinkDone, ""},
    };
    for (const GreetingCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackSession s;
        s.startPeer(c.script);
        EXPECT_EQ(openLink(s.link), c.status);
        EXPECT_EQ(s.link.statusText, c.statusText);
        // Success leaves the TCP kind and an open socket; failure leaves neither.
        EXPECT_EQ(s.link.connectedKind, c.status == LinkDone ? KindTcpip : KindNone);
        EXPECT_EQ(s.link.socketHandle.isOpen(), c.status == LinkDone);
        closeLink(s.link);
        EXPECT_EQ(s.finishPeer(), "");
    }
}

TEST(SocketConnect, RefusedConnectionFailsWithoutWaitingForTheTimeOut) {
    LoopbackSession s;
    {
        // Port 0 picks a free port; leaving the block closes the listener, so connecting to that
        // port is refused.
        TcpListener gone;
        ASSERT_TRUE(gone.listen("127.0.0.1", 0));
        s.link.tcpPort = gone.port();
    }
    s.link.timeoutMs = 0;  // only a refusal seen at once can end this wait
    EXPECT_EQ(openLink(s.link), LinkFailed);
    // At most one pump round: the refusal ends the wait, not the time-out.
    EXPECT_LE(s.pump.rounds, 1);
    EXPECT_FALSE(s.stop);
    // 0 means the wait ended neither by time-out nor by stop.
    EXPECT_EQ(s.link.socketWaitStatus, 0);
    EXPECT_EQ(s.link.connectedKind, KindNone);
    EXPECT_FALSE(s.link.socketHandle.isOpen());
}

TEST(SocketConnect, AddressThatIsNotIpv4FailsAtOnce) {
    LoopbackSession s;
    // 300 is out of range for an IPv4 octet, so the open fails before any wait round.
    s.link.ipAddress = "300.1.2.3";
    EXPECT_EQ(openLink(s.link), LinkFailed);
    EXPECT_EQ(s.pump.rounds, 0);
    EXPECT_EQ(s.link.connectedKind, KindNone);
    EXPECT_FALSE(s.link.socketHandle.isOpen());
}

TEST(SocketConnect, SilentServerEndsByTimeOutOrStop) {
    {
        LoopbackSession s;
        s.startPeer({test::holdStep()});
        s.link.timeoutMs = 1000;
        // Each round moves the clock 600 ms, so the 1000 ms limit is passed within the three
        // rounds the test expects.
        s.pump.advancePerRoundMs = 600;
        EXPECT_EQ(openLink(s.link), LinkFailed);
        EXPECT_EQ(s.link.socketWaitStatus, WaitTimedOut);
        EXPECT_EQ(s.pump.rounds, 3);
        EXPECT_EQ(s.link.connectedKind, KindNone);
        EXPECT_FALSE(s.link.socketHandle.isOpen());
    }
    {
        LoopbackSession s;
        s.startPeer({test::holdStep()});
        // With stopAtRound 2 the test expects three rounds, an aborted wait, and the stop flag
        // still set afterwards.
        s.pump.stopAtRound = 2;
        EXPECT_EQ(openLink(s.link), LinkFailed);
        EXPECT_EQ(s.link.socketWaitStatus, WaitAborted);
        EXPECT_EQ(s.pump.rounds, 3);
        EXPECT_TRUE(s.stop);
    }
}

TEST(SocketConnect, SecondOpenKeepsTheConnection) {
    LoopbackSession s;
    ASSERT_EQ(s.openTo({test::holdStep()}), LinkDone);
    // The descriptor is compared after a second open to show openLink kept the live connection
    // instead of reconnecting.
    const int fd = s.link.socketHandle.fd();
    EXPECT_EQ(openLink(s.link), LinkDone);
    EXPECT_EQ(s.link.socketHandle.fd(), fd);
    closeLink(s.link);
    EXPECT_EQ(s.finishPeer(), "");
}

}  // namespace
}  // namespace kelvra
