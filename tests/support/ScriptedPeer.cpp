/*
 * Plays a loopback server for link tests on a thread of its own. The constructor opens a listener
 * on a system-chosen port and starts run(), which accepts one connection and plays each step of
 * the script in order. State shared with the test's thread lives under one mutex: the stop and
 * release flags, the piece counters, the problems and the received bytes. A condition variable
 * wakes the AwaitDrained and Hold waits when that state changes. The client's pump reports its
 * socket through observeClient(), release() ends a Hold, finish() joins the thread and returns the
 * problems, and the destructor asks the thread to stop and joins it.
 */
#include "support/ScriptedPeer.h"

#include <sys/ioctl.h>

#include <chrono>
#include <span>
#include <utility>

namespace kelvra::test {

namespace {

// Safety limit of every waiting step; reached only when the client misbehaves.
constexpr auto kStepLimit = std::chrono::seconds(20);
// Slice in which socket waits look at the stop request.
constexpr int kSliceMs = 20;

}  // namespace

PeerStep sendStep(std::string bytes) {
    return {PeerStep::Kind::Send, std::move(bytes)};
}
PeerStep awaitDrainedStep() {
    return {PeerStep::Kind::AwaitDrained, {}};
}
PeerStep expectStep(std::string bytes) {
    return {PeerStep::Kind::Expect, std::move(bytes)};
}
PeerStep holdStep() {
    return {PeerStep::Kind::Hold, {}};
}
PeerStep closeStep() {
    return {PeerStep::Kind::Close, {}};
}

// For {"ab", "c"} this yields AwaitDrained, Send "ab", AwaitDrained, Send "c". The first wait
// passes at once, because the sent and drained counts are both 0.
std::vector<PeerStep> sendInPieces(const std::vector<std::string>& pieces) {
    std::vector<PeerStep> steps;
    for (const std::string& piece : pieces) {
        steps.push_back(awaitDrainedStep());
        steps.push_back(sendStep(piece));
    }
    return steps;
}

ScriptedPeer::ScriptedPeer(std::vector<PeerStep> script) : script_(std::move(script)) {
    // Port 0 lets the system pick a free port. If listening fails, port_ stays 0 and run() records
    // "cannot listen".
    if (listener_.listen("127.0.0.1", 0)) {
        port_ = listener_.port();
    }
    // The thread starts last, after the listener and port_ are set, because run() reads them.
    thread_ = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer() {
    {
        // stop_ is set under the lock before notifying, so a Hold or AwaitDrained wait cannot miss
        // it. The other waits check stopping() every 20 ms slice.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ScriptedPeer::observeClient(int clientFd) {
    int pending = 0;
    // FIONREAD gives the count of received bytes still unread at the client. No socket, or a
    // failed call, counts as nothing pending.
    if (clientFd < 0 || ::ioctl(clientFd, FIONREAD, &pending) != 0) {
        pending = 0;
    }
    std::lock_guard lock(mutex_);
    // When every sent piece is already drained, there is nothing to track.
    if (sentPieces_ == drainedPieces_) {
        return;
    }
    // Every read of the client is preceded by a wait round that finds the bytes pending, so a
    // piece is read completely once it has been seen pending and nothing is pending any more.
    if (pending > 0) {
        // Take one piece sent, so sentPieces_ is 1. A round with 5 bytes pending sets
        // arrivedPieces_ to 1. The next round finds 0 pending with arrived equal to sent, so it
        // sets drainedPieces_ to 1 and wakes AwaitDrained.
        arrivedPieces_ = sentPieces_;
    } else if (arrivedPieces_ == sentPieces_) {
        drainedPieces_ = sentPieces_;
        changed_.notify_all();
    }
}

void ScriptedPeer::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

std::string ScriptedPeer::finish() {
    // Joining first means that a Hold step keeps finish() waiting until release() is called.
    if (thread_.joinable()) {
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    return problems_;
}

std::string ScriptedPeer::received() {
    std::lock_guard lock(mutex_);
    return received_;
}

void ScriptedPeer::problem(const std::string& text) {
    std::lock_guard lock(mutex_);
    problems_ += text + "\n";
}

bool ScriptedPeer::stopping() {
    std::lock_guard lock(mutex_);
    return stop_;
}

void ScriptedPeer::run() {
    if (!listener_.isOpen()) {
        problem("cannot listen");
        return;
    }
    // One 20 s deadline covers the whole accept loop. Each accept waits at most one 20 ms slice,
    // so a stop request is seen promptly.
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    TcpSocket connection;
    while (!connection.isOpen() && !stopping() && std::chrono::steady_clock::now() < deadline) {
        connection = listener_.accept(kSliceMs);
    }
    if (!connection.isOpen()) {
        problem("no connection came");
        return;
    }
    for (const PeerStep& step : script_) {
        // A stop raised before the script ends is recorded as a problem; a stop after the last
        // step is not.
        if (stopping()) {
            problem("stopped before the script ended");
            return;
        }
        play(connection, step);
    }
}

void ScriptedPeer::play(TcpSocket& connection, const PeerStep& step) {
    switch (step.kind) {
        case PeerStep::Kind::Send: {
            // Counted before it goes: the client may see the bytes before send() returns here.
            std::lock_guard lock(mutex_);
            ++sentPieces_;
        }
            sendAll(connection, step.bytes);
            return;
        case PeerStep::Kind::AwaitDrained: {
            std::unique_lock lock(mutex_);
            // stop_ also satisfies the wait, so the destructor's stop ends it without recording a
            // problem. Only running out the 20 s limit records one.
            const bool drained = changed_.wait_for(
                lock, kStepLimit, [this] { return stop_ || drainedPieces_ == sentPieces_; });
            if (!drained) {
                problems_ += "the client did not read what was sent\n";
            }
            return;
        }
        case PeerStep::Kind::Expect:
            expect(connection, step.bytes);
            return;
        case PeerStep::Kind::Hold: {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || released_; });
            // Clearing released_ makes a later Hold wait for a fresh release().
            released_ = false;
            return;
        }
        case PeerStep::Kind::Close:
            connection.close();
            return;
    }
}

void ScriptedPeer::sendAll(TcpSocket& connection, const std::string& bytes) {
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    std::size_t sent = 0;
    // A partial send moves sent on and the rest is retried, and WouldBlock is retried too. Any
    // other result, or the 20 s deadline for the whole piece, records a problem and abandons the
    // piece.
    while (sent < all.size()) {
        if (stopping() || std::chrono::steady_clock::now() >= deadline) {
            problem("send did not finish");
            return;
        }
        if (connection.poll(PollEvent::Writable, kSliceMs) != PollResult::Ready) {
            continue;
        }
        const IoStatus result = connection.send(all.subspan(sent));
        if (result.result == IoResult::Done) {
            sent += result.count;
        } else if (result.result != IoResult::WouldBlock) {
            problem("send failed");
            return;
        }
    }
}

void ScriptedPeer::expect(TcpSocket& connection, const std::string& bytes) {
    std::string got(bytes.size(), '\0');
    const std::span<std::uint8_t> into(reinterpret_cast<std::uint8_t*>(got.data()), got.size());
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    std::size_t count = 0;
    bool ended = false;
    // Reading stops when all the expected bytes are in, the connection ends or fails, a stop is
    // requested or the deadline passes. Only the bytes actually read are kept.
    while (count < into.size() && !ended) {
        if (stopping() || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        if (connection.poll(PollEvent::Readable, kSliceMs) != PollResult::Ready) {
            continue;
        }
        const IoStatus result = connection.receive(into.subspan(count));
        if (result.result == IoResult::Done) {
            count += result.count;
        } else if (result.result != IoResult::WouldBlock) {
            ended = true;
        }
    }
    got.resize(count);
    std::lock_guard lock(mutex_);
    received_ += got;
    // A short read is caught here too. Expecting "OK" plus a line end but reading only "OK" before
    // the connection ended records the mismatch, and the "OK" still goes into received_.
    if (got != bytes) {
        problems_ += "expected \"" + bytes + "\", got \"" + got + "\"\n";
    }
}

}  // namespace kelvra::test
