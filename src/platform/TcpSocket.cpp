/*
 * Wraps POSIX IPv4 TCP sockets for a single-threaded caller that never blocks inside a socket
 * call. Descriptors are opened close-on-exec and switched to non-blocking, and connect, send and
 * receive return an IoStatus at once. The caller then waits for readiness with poll in its own
 * time slices. A client creates, connects, polls for Writable and checks pendingError before
 * exchanging data; a server listens, and accept hands over a connected TcpSocket. Both classes own
 * one descriptor, close it when destroyed and pass it on when moved.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace kelvra {

namespace {

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool isWouldBlock(int error) {
    // EINTR counts as would-block too, so an interrupted call is simply tried again in the
    // caller's next slice; EINPROGRESS is what a pending connect reports.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS || error == EINTR;
}

IoStatus failure(int error) {
    return IoStatus{isWouldBlock(error) ? IoResult::WouldBlock : IoResult::Error, 0, error};
}

}  // namespace

bool parseIpv4(std::string_view text, std::uint32_t& networkOrder) {
    const std::string copy(text);
    in_addr address{};
    if (::inet_pton(AF_INET, copy.c_str(), &address) != 1) {
        return false;
    }
    networkOrder = address.s_addr;
    return true;
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

TcpSocket TcpSocket::adopt(int fd) {
    if (fd >= 0) {
        setNonBlocking(fd);
    }
    return TcpSocket(fd);
}

bool TcpSocket::create() {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return false;
    }
    if (!setNonBlocking(fd_)) {
        close();
        return false;
    }
    return true;
}

void TcpSocket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

IoStatus TcpSocket::connectTo(std::string_view ipv4, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    std::uint32_t binary = 0;
    if (!parseIpv4(ipv4, binary)) {
        return IoStatus{IoResult::Error, 0, EINVAL};
    }
    address.sin_addr.s_addr = binary;
    // A non-blocking connect usually fails with EINPROGRESS, which becomes WouldBlock; the caller
    // then polls for Writable and reads pendingError() to learn the outcome.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return IoStatus{IoResult::Done, 0, 0};
    }
    return failure(errno);
}

PollResult TcpSocket::poll(PollEvent event, int timeoutMs) const {
    pollfd entry{};
    entry.fd = fd_;
    entry.events = event == PollEvent::Readable ? POLLIN : POLLOUT;
    const int n = ::poll(&entry, 1, timeoutMs);
    if (n < 0) {
        // An interrupted poll is reported as a timeout, so the caller simply polls again.
        return errno == EINTR ? PollResult::TimedOut : PollResult::Failed;
    }
    if (n == 0) {
        return PollResult::TimedOut;
    }
    // Hang-up and error count as ready: the following call reports what happened.
    return PollResult::Ready;
}

IoStatus TcpSocket::send(std::span<const std::uint8_t> bytes) {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE Error instead of a SIGPIPE that
    // would end the process; count may be less than bytes.size().
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
        return failure(errno);
    }
    return IoStatus{IoResult::Done, static_cast<std::size_t>(n), 0};
}

IoStatus TcpSocket::receive(std::span<std::uint8_t> into) {
    // A recv of zero bytes would return 0, which below means the peer closed, so an empty buffer
    // is answered here.
    if (into.empty()) {
        return IoStatus{IoResult::Done, 0, 0};
    }
    const ssize_t n = ::recv(fd_, into.data(), into.size(), 0);
    if (n < 0) {
        return failure(errno);
    }
    if (n == 0) {
        return IoStatus{IoResult::Closed, 0, 0};
    }
    return IoStatus{IoResult::Done, static_cast<std::size_t>(n), 0};
}

bool TcpSocket::setReceiveBufferSize(int bytes) {
    return ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

int TcpSocket::pendingError() const {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

TcpListener::TcpListener(TcpListener&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool TcpListener::listen(std::string_view ipv4, std::uint16_t port, int backlog) {
    close();
    std::uint32_t binary = 0;
    if (!parseIpv4(ipv4, binary)) {
        return false;
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return false;
    }
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = binary;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, backlog) != 0) {
        close();
        return false;
    }
    return true;
}

std::uint16_t TcpListener::port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Port 0 in listen lets the kernel choose, and getsockname reports the choice; 0 here means
    // closed or unknown.
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

TcpSocket TcpListener::accept(int timeoutMs) {
    pollfd entry{};
    entry.fd = fd_;
    entry.events = POLLIN;
    // A timeout and a poll failure both come back as a closed TcpSocket.
    if (fd_ < 0 || ::poll(&entry, 1, timeoutMs) <= 0) {
        return TcpSocket{};
    }
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return TcpSocket{};
    }
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return TcpSocket::adopt(client);
}

void TcpListener::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace kelvra
