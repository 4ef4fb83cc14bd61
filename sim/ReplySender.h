#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "Reply.h"
#include "SimConfig.h"
#include "platform/TcpSocket.h"

namespace kelvra::sim {

enum class WaitResult { Ready, Preempted, Stopping, Failed };

// Waits on the client's socket while watching two more things: the stop signal of the server
// and the listening socket. A client waiting to connect pre-empts the current one whenever the
// server would otherwise wait for it, so a client that vanished without closing (or stopped
// reading) never keeps the next one out.
class ConnectionWaiter {
  public:
    ConnectionWaiter(int listenerFd, int stopFd) : listenerFd_(listenerFd), stopFd_(stopFd) {}

    WaitResult wait(int fd, short events) const;
    // Sleeps up to `ms`; false when the server is stopping.
    bool pause(std::chrono::milliseconds ms) const;

  private:
    int listenerFd_;
    int stopFd_;
};

// Sends replies with the configured faults: a stall before each reply, a limited pace, and a
// close of the connection after a number of reply bytes.
class ReplySender {
  public:
    ReplySender(TcpSocket& socket, const ConnectionWaiter& waiter, const Faults& faults);

    void setFaults(const Faults& faults) { faults_ = faults; }
    // False when the connection must end: the client went, the byte limit was reached, a file
    // ended before its announced length, another client pre-empted it, or the server stops.
    bool send(Reply& reply);
    // The greeting: sent as it is, outside the faults.
    bool sendPlain(std::span<const std::uint8_t> bytes);

  private:
    bool sendPaced(std::span<const std::uint8_t> bytes);
    bool sendFile(int fd, std::uint64_t size);

    TcpSocket& socket_;
    const ConnectionWaiter& waiter_;
    Faults faults_;
    std::uint64_t replyBytes_ = 0;  // on this connection
    std::chrono::steady_clock::time_point paceStart_;
    std::uint64_t pacedBytes_ = 0;
    std::vector<std::uint8_t> fileBuffer_;
};

}  // namespace kelvra::sim
