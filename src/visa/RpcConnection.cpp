/*
 * Makes a TCP connection within a time limit and gives the socket to the ONC RPC library's TCP
 * client, which then carries every call. The socket stays owned by the Descriptor, so close
 * destroys the client first and closes the socket after it. open always begins from a closed
 * state, and each failure leaves both client and socket closed. resolveHost supplies the IPv4
 * address that open expects.
 */
#include "RpcConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace kelvra::visa {

namespace {

// The RPC library's buffers for one connection: its largest, so large transfers take few
// system calls.
constexpr unsigned kRpcBufferSize = 256 * 1024;

// 2500 ms becomes 2 s and 500000 µs.
timeval asTimeval(std::uint32_t ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return tv;
}

// The connect is made non-blocking so that poll can bound the wait. A connect that succeeds at
// once skips the poll, and EINPROGRESS means the outcome arrives later through SO_ERROR.
bool connectWithin(int fd, sockaddr_in address, std::uint32_t timeoutMs, std::string& error) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result != 0 && errno == EINPROGRESS) {
        pollfd ready{fd, POLLOUT, 0};
        do {
            result = ::poll(&ready, 1, static_cast<int>(timeoutMs));
        } while (result < 0 && errno == EINTR);
        if (result == 0) {
            error = "no answer within " + std::to_string(timeoutMs) + " ms";
            return false;
        }
        int pending = 0;
        socklen_t length = sizeof pending;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
        result = pending == 0 ? 0 : -1;
        // Copying the pending error into errno lets both failure paths report through the same
        // strerror call below.
        errno = pending;
    }
    if (result != 0) {
        error = std::strerror(errno);
        return false;
    }
    // The RPC library reads and writes a blocking socket.
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // With TCP_NODELAY, each small RPC request is sent at once instead of being held back to be
    // combined with later data.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

}  // namespace

RpcConnection::~RpcConnection() {
    close();
}

bool RpcConnection::open(const sockaddr_in& address, std::uint16_t port, unsigned long program,
                         unsigned long version, std::uint32_t timeoutMs, std::string& error) {
    // Reopening an object first drops its earlier client and socket.
    close();
    socket_ = hostfile::Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_.isOpen()) {
        error = std::strerror(errno);
        return false;
    }
    sockaddr_in target = address;
    // `port` comes in host byte order, while the address in `target` is already in network order.
    target.sin_port = htons(port);
    if (!connectWithin(socket_.get(), target, timeoutMs, error)) {
        socket_.close();
        return false;
    }
    int fd = socket_.get();
    // Because the descriptor is already connected, the library uses it instead of looking up a
    // port and connecting on its own.
    client_ = clnttcp_create(&target, program, version, &fd, kRpcBufferSize, kRpcBufferSize);
    if (client_ == nullptr) {
        error = clnt_spcreateerror("RPC client");
        socket_.close();
        return false;
    }
    return true;
}

clnt_stat RpcConnection::call(unsigned long procedure, xdrproc_t encode, void* arguments,
                              xdrproc_t decode, void* result, std::uint32_t timeoutMs) {
    // A connection that was never opened, or was closed, fails here without sending anything.
    if (client_ == nullptr) {
        return RPC_FAILED;
    }
    return clnt_call(client_, static_cast<rpcproc_t>(procedure), encode,
                     static_cast<char*>(arguments), decode, static_cast<char*>(result),
                     asTimeval(timeoutMs));
}

void RpcConnection::shutDown() {
    // Only shutdown is done, so a blocked read on another thread returns while the descriptor
    // stays open. Its number therefore cannot be reused for another file while a call still uses
    // it.
    if (socket_.isOpen()) {
        ::shutdown(socket_.get(), SHUT_RDWR);
    }
}

void RpcConnection::close() {
    // The client is destroyed before the socket closes, because the client still refers to the
    // descriptor.
    if (client_ != nullptr) {
        clnt_destroy(client_);
        client_ = nullptr;
    }
    socket_.close();
}

// Only the first IPv4 result is used, and its port is 0 because no service is given; open sets the
// port afterwards.
bool resolveHost(const std::string& host, sockaddr_in& address, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        error = "unknown host " + host + ": " + ::gai_strerror(result);
        return false;
    }
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    return true;
}

}  // namespace kelvra::visa
