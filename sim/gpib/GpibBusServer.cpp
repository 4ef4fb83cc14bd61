/*
 * Runs the simulated instrument as a Unix socket server on a background thread. start() checks the
 * configuration, builds the drive file system and one Interpreter, then binds the socket and a
 * stop pipe. serve() accepts drivers one after another. Each connection gets a fresh BusDevice
 * over the shared interpreter, and serveConnection() polls while alternating produce() for
 * outgoing frames with receive() for incoming bytes. A stop byte, a new connection on the
 * listener, a closed peer or a protocol error ends the current connection. Faults posted from
 * other threads arrive through the mailbox.
 */
#include "GpibBusServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "BusDevice.h"
#include "BusProtocol.h"

namespace kelvra::sim {

namespace {

constexpr std::uint8_t kDefaultAddress = 6;
constexpr std::size_t kReceiveChunk = 256 * 1024;

// Fails on an empty path or one that would not fit in sun_path with its terminating NUL; copying
// size()+1 bytes includes that NUL.
bool socketAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when something accepts connections at the socket path.
bool served(const sockaddr_un& address) {
    // A successful connect means a live listener; a leftover socket file refuses the connection.
    const hostfile::Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return probe.isOpen() &&
           ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Rounds up so poll never wakes just before the deadline, then clamps to 0..1000 ms. A past
// deadline gives 0, and a far one wakes once a second.
int millisecondsUntil(std::chrono::steady_clock::time_point when) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000));
}

}  // namespace

// The address falls back to kDefaultAddress when the configuration names none; its range is
// checked only in start().
GpibBusServer::GpibBusServer(SimConfig config)
    : config_(std::move(config)),
      address_(config_.gpibAddress.value_or(kDefaultAddress)),
      socketPath_(config_.gpibSocket.empty() ? gpibbus::defaultSocketPath() : config_.gpibSocket),
      faults_(config_.faults) {}

GpibBusServer::~GpibBusServer() {
    stop();
}

void GpibBusServer::setFaults(const Faults& faults) {
    faults_.post(faults);
}

bool GpibBusServer::listen(std::string& error) {
    sockaddr_un address;
    if (!socketAddress(socketPath_, address)) {
        error = "unusable GPIB socket path: " + socketPath_;
        return false;
    }
    // A socket left behind by a simulator that ended is replaced; one that is still served,
    // and anything that is not a socket, is left alone.
    struct stat existing {};
    if (::lstat(socketPath_.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            error = socketPath_ + " exists and is not a socket";
            return false;
        }
        if (served(address)) {
            error = "another simulator serves " + socketPath_;
            return false;
        }
        ::unlink(socketPath_.c_str());
    }
    // Non-blocking, so accept4 in serve() cannot hang if the pending connection vanished after
    // poll woke.
    listener_ =
        hostfile::Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener_.isOpen() ||
        ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot serve GPIB on " + socketPath_ + ": " + std::strerror(errno);
        listener_ = hostfile::Descriptor();
        return false;
    }
    // Set as soon as bind has created the file, so stop() removes it even when listen() below
    // fails.
    bound_ = true;
    if (::listen(listener_.get(), 4) != 0) {
        error = "cannot serve GPIB on " + socketPath_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool GpibBusServer::start(std::string& error) {
    // Refused while the thread runs; after stop() has joined it, start may run again.
    if (thread_.joinable()) {
        error = "already started";
        return false;
    }
    if (address_ < 1 || address_ > 30) {
        error = "the GPIB address must be 1 to 30 (the controller is 0)";
        return false;
    }
    if (config_.drives.empty()) {
        error = "no drives to serve";
        return false;
    }
    error = validateConfig(config_);
    if (!error.empty()) {
        return false;
    }
    // Built once per start and shared by every connection the thread serves.
    files_.emplace(config_.drives, familyOf(config_.model, config_.helpLangLong));
    interpreter_.emplace(config_, *files_);
    if (!listen(error)) {
        // stop() removes a socket file that was bound before listen() failed.
        stop();
        return false;
    }
    int ends[2] = {-1, -1};
    // The pipe wakes the server thread out of poll; being non-blocking, a write by stop() can
    // never hang on a full pipe.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot make the stop pipe: ") + std::strerror(errno);
        stop();
        return false;
    }
    stopRead_ = hostfile::Descriptor(ends[0]);
    stopWrite_ = hostfile::Descriptor(ends[1]);
    // Everything serve() uses is set before the thread starts.
    thread_ = std::thread([this] { serve(); });
    return true;
}

void GpibBusServer::stop() {
    if (thread_.joinable()) {
        // One byte is enough: the thread returns on any readiness of the pipe, whether it is in
        // serve() or in serveConnection().
        const char byte = 1;
        while (::write(stopWrite_.get(), &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    // Released only after the join, so the thread never polls a closed listener.
    listener_ = hostfile::Descriptor();
    if (bound_) {
        ::unlink(socketPath_.c_str());
        bound_ = false;
    }
}

void GpibBusServer::serve() {
    for (;;) {
        // No timeout: only the stop pipe or a new connection wakes this loop.
        pollfd fds[2] = {{stopRead_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Stopping takes precedence over a pending connection.
        if (fds[0].revents != 0) {
            return;
        }
        hostfile::Descriptor connection(
            ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        // A failed accept, such as a peer already gone, is ignored and the loop polls again.
        if (connection.isOpen()) {
            // Served inline, so this thread serves one driver at a time.
            serveConnection(std::move(connection));
        }
    }
}

void GpibBusServer::serveConnection(hostfile::Descriptor connection) {
    // take() gives the faults in force now. Later changes come through takeIfChanged, which the
    // device asks before each message.
    Faults faults = faults_.take();
    gpibbus::BusDevice device(*interpreter_, faults, address_, [this]() -> std::optional<Faults> {
        Faults changed;
        if (faults_.takeIfChanged(changed)) {
            return changed;
        }
        return std::nullopt;
    });
    std::vector<std::uint8_t> out;
    std::size_t sent = 0;
    // One receive buffer per connection, filled by up to 256 KiB per recv.
    std::vector<std::uint8_t> in(kReceiveChunk);
    for (;;) {
        std::optional<gpibbus::BusDevice::Clock::time_point> wakeAt;
        // New frames are produced only after the previous batch is fully sent, so a slow driver
        // holds back production.
        if (sent == out.size()) {
            out.clear();
            sent = 0;
            device.produce(out, gpibbus::BusDevice::Clock::now(), wakeAt);
            if (out.empty() && device.leaving()) {
                return;  // the instrument leaves the bus, as a closed connection
            }
        }
        const bool sending = sent < out.size();
        // POLLOUT is requested only while bytes wait; otherwise an always-writable socket would
        // make poll return at once in a tight loop.
        pollfd fds[3] = {
            {stopRead_.get(), POLLIN, 0},
            {connection.get(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0},
            {listener_.get(), POLLIN, 0}};
        // While sending, poll waits for readiness. With a wakeAt from a stall or pace it wakes by
        // then; otherwise it waits for input only.
        const int timeout = sending || !wakeAt ? -1 : millisecondsUntil(*wakeAt);
        if (::poll(fds, 3, timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0 || fds[2].revents != 0) {
            return;  // stopping, or another driver takes the bus over
        }
        // POLLHUP and POLLERR also lead to recv, which then returns 0 or an error and ends the
        // connection.
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = ::recv(connection.get(), in.data(), in.size(), MSG_DONTWAIT);
            if (got == 0 ||
                (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return;
            }
            // Bytes that are not valid frames end the connection.
            if (got > 0 && !device.receive(std::span(in.data(), static_cast<std::size_t>(got)))) {
                return;
            }
        }
        // Partial sends are normal: sent advances, and the rest goes on a later round.
        if (sent < out.size() && (fds[1].revents & POLLOUT) != 0) {
            const ssize_t n = ::send(connection.get(), out.data() + sent, out.size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return;
            }
        }
    }
}

}  // namespace kelvra::sim
