/*
 * Sends replies over one client socket with the configured faults applied, while ConnectionWaiter
 * keeps every wait open to a server stop or a newly connecting client. send runs the stall,
 * restarts the pace clock, then passes each piece's text and file bytes through sendPaced.
 * sendPaced cuts the bytes into steps, sleeps until each step is due and counts bytes towards the
 * close limit, then hands each step to sendPlain, which loops poll-then-send until all bytes are
 * out. Any false return means the connection must end. The close-limit count lasts for the whole
 * connection; the pace clock lasts only for one reply.
 */
#include "ReplySender.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kelvra::sim {

namespace {

// File data is read 4 MiB (4 << 20 bytes) at a time into one buffer, allocated on first use and
// reused for the rest of the connection.
constexpr std::size_t kFileChunk = std::size_t{4} << 20;

}  // namespace

WaitResult ConnectionWaiter::wait(int fd, short events) const {
    for (;;) {
        // The stop pipe is checked first, so a stop wins even when the socket is ready too; a
        // ready socket in turn wins over a waiting client, so pre-emption happens only when the
        // current client has nothing to offer.
        pollfd fds[3] = {{stopFd_, POLLIN, 0}, {fd, events, 0}, {listenerFd_, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return WaitResult::Failed;
        }
        if (fds[0].revents != 0) {
            return WaitResult::Stopping;
        }
        // Hang-up and errors count as ready: the following call tells what happened.
        if (fds[1].revents != 0) {
            return WaitResult::Ready;
        }
        if (fds[2].revents != 0) {
            return WaitResult::Preempted;
        }
    }
}

// Each poll is capped at 1000 ms and the remaining time is recomputed every round, so an
// interrupted poll simply waits again for what is left; rounding up with ceil keeps it from
// returning true before the deadline.
bool ConnectionWaiter::pause(std::chrono::milliseconds ms) const {
    const auto until = std::chrono::steady_clock::now() + ms;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd stop{stopFd_, POLLIN, 0};
        const int n =
            ::poll(&stop, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        if (n > 0) {
            return false;
        }
    }
}

ReplySender::ReplySender(TcpSocket& socket, const ConnectionWaiter& waiter, const Faults& faults)
    : socket_(socket), waiter_(waiter), faults_(faults) {}

bool ReplySender::sendPlain(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (waiter_.wait(socket_.fd(), POLLOUT) != WaitResult::Ready) {
            return false;
        }
        const IoStatus status = socket_.send(bytes);
        if (status.result == IoResult::Done) {
            // A partial send drops only the bytes taken; the rest goes out after the next wait.
            bytes = bytes.subspan(status.count);
        } else if (status.result != IoResult::WouldBlock) {
            return false;
        }
    }
    return true;
}

bool ReplySender::sendPaced(std::span<const std::uint8_t> bytes) {
    using namespace std::chrono;
    while (!bytes.empty()) {
        std::size_t take = bytes.size();
        if (faults_.closeAfterReplyBytes) {
            // A limit of 0 gives a take of 0 and ends the connection before any reply byte is
            // sent.
            const std::uint64_t left = *faults_.closeAfterReplyBytes - replyBytes_;
            take = static_cast<std::size_t>(std::min<std::uint64_t>(take, left));
        }
        if (faults_.bytesPerSecond > 0) {
            // Small steps at the given pace: each waits until the bytes so far are due.
            take = std::min<std::size_t>(take,
                                         std::max<std::uint64_t>(1, faults_.bytesPerSecond / 20));
            const auto due = paceStart_ + duration_cast<steady_clock::duration>(duration<double>(
                                              static_cast<double>(pacedBytes_) /
                                              static_cast<double>(faults_.bytesPerSecond)));
            const auto now = steady_clock::now();
            if (due > now && !waiter_.pause(ceil<milliseconds>(due - now))) {
                return false;
            }
        }
        if (take == 0 || !sendPlain(bytes.first(take))) {
            return false;
        }
        bytes = bytes.subspan(take);
        replyBytes_ += take;
        pacedBytes_ += take;
        // Reaching the limit exactly ends the connection even when the reply has bytes left, so
        // the client sees the reply cut short.
        if (faults_.closeAfterReplyBytes && replyBytes_ >= *faults_.closeAfterReplyBytes) {
            return false;
        }
    }
    return true;
}

bool ReplySender::sendFile(int fd, std::uint64_t size) {
    if (fileBuffer_.empty()) {
        fileBuffer_.resize(kFileChunk);
    }
    std::uint64_t offset = 0;
    while (offset < size) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(fileBuffer_.size(), size - offset));
        // pread reads at an explicit offset, so the descriptor's own file position is neither used
        // nor moved.
        const ssize_t n = ::pread(fd, fileBuffer_.data(), want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A file that shrank after its length was announced cannot complete its block; ending
        // the connection is the only honest answer left.
        if (n <= 0) {
            return false;
        }
        if (!sendPaced(std::span(fileBuffer_.data(), static_cast<std::size_t>(n)))) {
            return false;
        }
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool ReplySender::send(Reply& reply) {
    if (faults_.stallMs > 0 && !waiter_.pause(std::chrono::milliseconds(faults_.stallMs))) {
        return false;
    }
    // The pace clock restarts with each reply and after the stall, so the stall does not count as
    // time already owed bytes.
    paceStart_ = std::chrono::steady_clock::now();
    pacedBytes_ = 0;
    for (ReplyPiece& piece : reply.pieces) {
        const auto text =
            std::span(reinterpret_cast<const std::uint8_t*>(piece.text.data()), piece.text.size());
        if (!sendPaced(text)) {
            return false;
        }
        if (piece.file.isOpen() && !sendFile(piece.file.get(), piece.fileBytes)) {
            return false;
        }
        // Replacing the descriptor with an empty one lets go of the file once its bytes are out;
        // on failure the piece keeps it.
        piece.file = hostfile::Descriptor();
    }
    return true;
}

}  // namespace kelvra::sim
