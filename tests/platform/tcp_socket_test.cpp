/*
 * Exercises the non-blocking TCP wrappers over loopback. A listener bound to port 0 gets a port
 * chosen by the system, and a client connects without blocking; the test learns the outcome by
 * polling for writability and then reading the pending socket error. It then checks, in order, a
 * would-block receive on an empty socket, data flow from server to client, and the closed result
 * after the peer closes. Separate tests cover a refused connection and IPv4 text parsing.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/TcpSocket.h"

namespace kelvra {
namespace {

TEST(TcpSocket, ConnectSendReceiveAndPeerClose) {
    TcpListener listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", 0));
    ASSERT_NE(listener.port(), 0);

    TcpSocket client;
    ASSERT_TRUE(client.create());
    // The connect may still be in progress at this point, so only an Error result fails here; both
    // WouldBlock and Done pass.
    const IoStatus started = client.connectTo("127.0.0.1", listener.port());
    EXPECT_NE(started.result, IoResult::Error);
    TcpSocket server = listener.accept(5000);
    ASSERT_TRUE(server.isOpen());
    ASSERT_EQ(client.poll(PollEvent::Writable, 5000), PollResult::Ready);
    EXPECT_EQ(client.pendingError(), 0);

    // Nothing sent yet: a receive would block.
    std::array<std::uint8_t, 16> buffer{};
    EXPECT_EQ(client.receive(buffer).result, IoResult::WouldBlock);

    const std::vector<std::uint8_t> hello{'h', 'i', '\n'};
    const IoStatus sent = server.send(hello);
    ASSERT_EQ(sent.result, IoResult::Done);
    EXPECT_EQ(sent.count, 3u);
    ASSERT_EQ(client.poll(PollEvent::Readable, 5000), PollResult::Ready);
    const IoStatus got = client.receive(buffer);
    ASSERT_EQ(got.result, IoResult::Done);
    EXPECT_EQ(got.count, 3u);
    EXPECT_EQ(buffer[0], 'h');

    server.close();
    // Once the peer has closed, the socket polls as readable even though no data arrives, and the
    // receive reports Closed instead of WouldBlock.
    ASSERT_EQ(client.poll(PollEvent::Readable, 5000), PollResult::Ready);
    EXPECT_EQ(client.receive(buffer).result, IoResult::Closed);
}

TEST(TcpSocket, RefusedConnectionShowsAsReadyWithAnError) {
    TcpListener listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", 0));
    const std::uint16_t port = listener.port();
    // The port is now free, so the connect is refused. The refusal still makes the socket
    // writable, and only pendingError tells it apart from a success.
    listener.close();  // nobody listens there any more

    TcpSocket client;
    ASSERT_TRUE(client.create());
    client.connectTo("127.0.0.1", port);
    ASSERT_EQ(client.poll(PollEvent::Writable, 5000), PollResult::Ready);
    EXPECT_NE(client.pendingError(), 0);
}

TEST(TcpSocket, Ipv4Parsing) {
    std::uint32_t address = 0;
    EXPECT_TRUE(parseIpv4("127.0.0.1", address));
    EXPECT_FALSE(parseIpv4("127.0.0", address));
    EXPECT_FALSE(parseIpv4("256.1.1.1", address));
    EXPECT_FALSE(parseIpv4("", address));
}

}  // namespace
}  // namespace kelvra
