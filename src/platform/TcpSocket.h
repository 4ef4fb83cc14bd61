#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvra {

// Outcome of one non-blocking socket call.
enum class IoResult {
    Done,        // bytes moved (count > 0), or the connection was initiated
    WouldBlock,  // nothing available yet (EAGAIN / EWOULDBLOCK / EINPROGRESS)
    Closed,      // the peer closed the connection (a receive of 0 bytes)
    Error,       // any other failure
};

struct IoStatus {
    IoResult result = IoResult::Error;
    std::size_t count = 0;
    int error = 0;  // errno of an Error
};

enum class PollEvent { Readable, Writable };

enum class PollResult { Ready, TimedOut, Failed };

// An IPv4 TCP stream socket, closed when the object goes. Non-blocking throughout: readiness
// is waited for with poll() in the caller's own time slices.
class TcpSocket {
  public:
    TcpSocket() = default;
    ~TcpSocket() { close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;

    // Wraps an already connected descriptor (for servers: the result of accept()).
    static TcpSocket adopt(int fd);

    bool create();  // socket(AF_INET, SOCK_STREAM, 0), switched to non-blocking
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    // Starts a connection to a dotted-decimal IPv4 address; completion shows as readiness.
    IoStatus connectTo(std::string_view ipv4, std::uint16_t port);
    PollResult poll(PollEvent event, int timeoutMs) const;
    IoStatus send(std::span<const std::uint8_t> bytes);
    IoStatus receive(std::span<std::uint8_t> into);
    bool setReceiveBufferSize(int bytes);
    // The error that ended a connection attempt (SO_ERROR), 0 when none.
    int pendingError() const;

  private:
    explicit TcpSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Parses dotted-decimal IPv4 text into an address in network byte order; false when it is not one.
bool parseIpv4(std::string_view text, std::uint32_t& networkOrder);

// A listening IPv4 TCP socket for servers (the simulator and test peers).
class TcpListener {
  public:
    TcpListener() = default;
    ~TcpListener() { close(); }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    TcpListener(TcpListener&& other) noexcept;
    TcpListener& operator=(TcpListener&& other) noexcept;

    // Binds and listens; port 0 takes a free port, which port() then reports.
    bool listen(std::string_view ipv4, std::uint16_t port, int backlog = 4);
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    std::uint16_t port() const;
    // Waits up to timeoutMs (-1: forever) for a connection; an unopened socket when none came.
    TcpSocket accept(int timeoutMs);
    void close();

  private:
    int fd_ = -1;
};

}  // namespace kelvra
