#include "link/SocketTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "link/LinkLifecycle.h"
#include "link/LinkWait.h"
#include "link/SocketReceiveStep.h"
#include "link/VisaTransport.h"

namespace kelvra {

namespace {

std::span<std::uint8_t> asBytes(std::span<char> chars) {
    return {reinterpret_cast<std::uint8_t*>(chars.data()), chars.size()};
}

std::span<const std::uint8_t> asBytes(std::span<const char> chars) {
    return {reinterpret_cast<const std::uint8_t*>(chars.data()), chars.size()};
}

// Makes the receive buffer at least kSocketReceiveBuffer bytes. Only a smaller one is changed:
// fixing the size turns off the kernel's own growth of the buffer, which on loopback and fast
// networks gives far more than this. A failure changes nothing.
void ensureReceiveBuffer(TcpSocket& socket) {
    int size = 0;
    socklen_t length = sizeof size;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_RCVBUF, &size, &length) == 0 &&
        size >= kSocketReceiveBuffer) {
        return;
    }
    socket.setReceiveBufferSize(kSocketReceiveBuffer);
}

// Reads the server's greeting into `statusText` and judges it.
LinkStatus checkGreeting(InstrumentLink& link) {
    link.statusText.clear();
    if (const int error = link.socketHandle.pendingError(); error != 0) {
        // A refused or unreachable connection shows as readiness with an error.
        link.statusText = std::string("connection failed: ") + std::strerror(error);
        return LinkFailed;
    }
    std::array<char, kStatusTextMax> greeting{};
    const IoStatus got = link.socketHandle.receive(asBytes(std::span<char>(greeting)));
    switch (got.result) {
        case IoResult::WouldBlock:
        case IoResult::Closed:
            // A server that greets with nothing still accepted the connection.
            return LinkDone;
        case IoResult::Error:
            link.statusText = std::string("greeting not received: ") + std::strerror(got.error);
            return LinkFailed;
        case IoResult::Done:
            break;
    }
    const std::string_view text(greeting.data(), got.count);
    link.statusText = std::string(text.substr(0, text.find('\0')));
    const std::string_view expected(kGreeting, kGreetingCompared);
    return text.substr(0, kGreetingCompared) == expected ? LinkDone : LinkFailed;
}

}  // namespace

LinkStatus ensureWinsock(InstrumentLink& link) {
    // The sockets library and the VISA resource manager are never active together.
    closeVisa(link);
    link.winsockStarted = 1;
    return LinkDone;
}

void stopWinsock(InstrumentLink& link) {
    closeSocket(link);
    link.winsockStarted = 0;
}

LinkStatus connectSocket(InstrumentLink& link) {
    LinkStatus status = ensureWinsock(link);
    if (link.winsockStarted != 1 || link.socketHandle.isOpen()) {
        return status;
    }
    if (!link.socketHandle.create()) {
        return LinkFailed;
    }
    markStart(link);

    std::uint32_t address = 0;
    const bool addressValid = parseIpv4(link.ipAddress, address);
    link.socketAddress = SocketAddress{AF_INET, htons(link.tcpPort), address};
    if (!addressValid) {
        link.statusText = "not an IPv4 address: " + link.ipAddress;
        status = LinkFailed;
    } else if (const IoStatus started = link.socketHandle.connectTo(link.ipAddress, link.tcpPort);
               started.result == IoResult::Error) {
        // Refused before the call returned: a socket left like this would later read as a
        // server that closed at once, which the greeting rule takes for accepted.
        link.statusText = std::string("connection failed: ") + std::strerror(started.error);
        status = LinkFailed;
    } else {
        status = waitSocket(link, PollEvent::Readable);
        if (status == LinkDone) {
            status = checkGreeting(link);
        }
    }

    if (status != LinkDone) {
        closeSocket(link);
        link.connectedKind = KindNone;
        return status;
    }
    link.connectedKind = link.interfaceKind;
    ensureReceiveBuffer(link.socketHandle);
    return LinkDone;
}

void closeSocket(InstrumentLink& link) {
    if (!link.socketHandle.isOpen()) {
        return;
    }
    link.socketHandle.close();
    pauseOnLinkClock(link, kSocketClosePauseMs);
}

LinkStatus waitSocket(InstrumentLink& link, PollEvent event) {
    if (!link.socketHandle.isOpen()) {
        // Nothing could ever become ready: fail instead of waiting for a time-out.
        link.socketWaitStatus = WaitFailed;
        return LinkFailed;
    }
    const WaitOutcome outcome = runLinkWait(link, [&link, event] {
        switch (link.socketHandle.poll(event, kSocketWaitSliceMs)) {
            case PollResult::Ready:
                return PollStep::Complete;
            case PollResult::TimedOut:
                return PollStep::Pending;
            case PollResult::Failed:
                break;
        }
        return PollStep::Failed;
    });
    link.socketWaitStatus = outcome;
    return outcome == WaitCompleted ? LinkDone : LinkFailed;
}

LinkStatus sendBytes(InstrumentLink& link, std::span<const char> bytes) {
    link.socketCount = 0;
    if (bytes.empty()) {
        return LinkDone;
    }
    if (bytes.size() > kMaxSocketTransfer) {
        return LinkFailed;
    }
    std::size_t sent = 0;
    LinkStatus status = LinkDone;
    while (status == LinkDone && sent < bytes.size()) {
        status = waitSocket(link, PollEvent::Writable);
        if (status != LinkDone) {
            break;
        }
        const IoStatus result = link.socketHandle.send(asBytes(bytes.subspan(sent)));
        if (result.result == IoResult::Done) {
            sent += result.count;
        } else if (result.result != IoResult::WouldBlock) {
            status = LinkFailed;
        }
    }
    link.socketCount = static_cast<std::int32_t>(sent);
    return status;
}

ReceiveStep waitAndReceive(InstrumentLink& link, std::span<char> into) {
    ReceiveStep step;
    step.status = waitSocket(link, PollEvent::Readable);
    if (step.status != LinkDone) {
        return step;
    }
    const IoStatus got = link.socketHandle.receive(asBytes(into));
    switch (got.result) {
        case IoResult::Done:
            step.count = got.count;
            break;
        case IoResult::WouldBlock:
            break;
        case IoResult::Closed:
            // Readiness followed by nothing: the peer is gone, and no more will come.
        case IoResult::Error:
            step.status = LinkFailed;
            break;
    }
    return step;
}

std::size_t dropLeadingNuls(std::span<char> bytes, std::size_t count) {
    const auto received = bytes.first(count);
    const auto firstText =
        std::find_if(received.begin(), received.end(), [](char c) { return c != '\0'; });
    const auto dropped = static_cast<std::size_t>(firstText - received.begin());
    if (dropped == 0 || dropped == count) {
        return count - dropped;
    }
    std::memmove(received.data(), received.data() + dropped, count - dropped);
    return count - dropped;
}

LinkStatus receiveLine(InstrumentLink& link, std::span<char> buffer) {
    link.socketCount = 0;
    const std::size_t capacity = std::min(buffer.size(), kMaxSocketTransfer);
    std::fill_n(buffer.begin(), capacity, '\0');
    if (capacity == 0) {
        return LinkDone;
    }
    std::size_t kept = 0;
    bool first = true;
    bool ended = false;
    LinkStatus status = LinkDone;
    while (status == LinkDone && kept < capacity && !ended) {
        const auto into = buffer.subspan(kept, std::min(kReceiveChunk, capacity - kept));
        const ReceiveStep step = waitAndReceive(link, into);
        status = step.status;
        std::size_t n = step.count;
        if (status != LinkDone || n == 0) {
            continue;
        }
        if (first) {
            const std::size_t text = dropLeadingNuls(into, n);
            std::fill(into.begin() + static_cast<std::ptrdiff_t>(text),
                      into.begin() + static_cast<std::ptrdiff_t>(n), '\0');
            n = text;
            first = n == 0;  // a chunk of nothing but NULs leaves the next one first
        }
        const auto fresh = into.first(n);
        const auto lineFeed = std::find(fresh.begin(), fresh.end(), '\n');
        if (lineFeed != fresh.end()) {
            // The line ends here; what came after it is not part of this reply.
            std::fill(lineFeed + 1, fresh.end(), '\0');
            n = static_cast<std::size_t>(lineFeed - fresh.begin()) + 1;
            ended = true;
        }
        kept += n;
    }
    if (kept > 0) {
        buffer[kept - 1] = '\0';
        link.socketCount = static_cast<std::int32_t>(kept - 1);
    }
    return status;
}

}  // namespace kelvra
