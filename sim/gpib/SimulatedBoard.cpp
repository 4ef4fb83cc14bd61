/*
 * Emulates one GPIB board, GPIB0, inside the driver's process, turning the ib-style calls into
 * frames exchanged with the instrument server over the Unix socket. Configuration calls only
 * change board state, and command() interprets bus command bytes to track the talker, the
 * listeners and clears. write() and read() set up transfer_, which pump() advances by flushing
 * queued frames and taking in the instrument's frames. Each call pumps and reports once, while
 * wait() pumps in a loop until the awaited status bits appear. Clears are counted, and data
 * arriving before their Cleared answers is dropped.
 */
#include "SimulatedBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "link/GpibAbi.h"

namespace kelvra::sim::gpibbus {

namespace {

namespace abi = kelvra::gpib;
using Clock = std::chrono::steady_clock;

constexpr int kBoardDescriptor = 0;  // the one board, "GPIB0", has the board index as descriptor
constexpr int kLastAddress = 30;
constexpr std::size_t kReceiveChunk = 256 * 1024;
// How long connect() waits for the Hello frame before giving up.
constexpr int kHelloWaitMs = 2000;

// The time limits that ibtmo's codes 0 to 17 stand for (0: none).
constexpr std::chrono::microseconds kTimeLimits[] = {
    std::chrono::microseconds(0),   std::chrono::microseconds(10),  std::chrono::microseconds(30),
    std::chrono::microseconds(100), std::chrono::microseconds(300), std::chrono::milliseconds(1),
    std::chrono::milliseconds(3),   std::chrono::milliseconds(10),  std::chrono::milliseconds(30),
    std::chrono::milliseconds(100), std::chrono::milliseconds(300), std::chrono::seconds(1),
    std::chrono::seconds(3),        std::chrono::seconds(10),       std::chrono::seconds(30),
    std::chrono::seconds(100),      std::chrono::seconds(300),      std::chrono::seconds(1000),
};

// Accepts "GPIB0" in any letter case: only a to z are folded, by subtracting 32.
bool isBoardName(std::string_view name) {
    if (name.size() != 5 || name[4] != '0') {
        return false;
    }
    constexpr std::string_view kPrefix = "GPIB";
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
        if (c != kPrefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

SimulatedBoard::~SimulatedBoard() {
    disconnect();
}

// Status is derived from current state on each call. CMPL is set whenever nothing is pending; TACS
// and LACS come from the board's own address pad_, and END from the last read.
int SimulatedBoard::boardBits() const {
    int bits = 0;
    if (!transfer_.pending) {
        bits |= abi::kStatusCmpl;
    }
    if (controllerInCharge_) {
        bits |= abi::kStatusCic;
    }
    if (talker_ && *talker_ == pad_) {
        bits |= abi::kStatusTacs;
    }
    if (listeners_.test(static_cast<std::size_t>(pad_))) {
        bits |= abi::kStatusLacs;
    }
    if (lastReadEnded_) {
        bits |= abi::kStatusEnd;
    }
    return bits;
}

int SimulatedBoard::succeed() {
    status_.ibsta = boardBits();
    return status_.ibsta;
}

// ibcntl carries the system code only for driver errors: a bad descriptor gives iberr kErrorDriver
// with ibcntl EBADF.
int SimulatedBoard::fail(int error, long systemCode) {
    status_.ibsta = boardBits() | abi::kStatusErr;
    status_.iberr = error;
    if (error == abi::kErrorDriver) {
        status_.ibcntl = systemCode;
    }
    return status_.ibsta;
}

// finish(-1) marks success, so an error of -1 reads as iberr 0 without ERR. A pending transfer
// keeps ERR clear, and ibcntl shows the bytes done so far.
int SimulatedBoard::report() {
    status_.ibsta = boardBits();
    if (transfer_.kind == Kind::None) {
        return status_.ibsta;
    }
    if (!transfer_.pending && transfer_.error >= 0) {
        status_.ibsta |= abi::kStatusErr;
    }
    status_.iberr = std::max(transfer_.error, 0);
    status_.ibcntl = transfer_.done;
    return status_.ibsta;
}

// duringTransfer lets calls that may run alongside a pending transfer through; other calls get
// kErrorInProgress.
bool SimulatedBoard::usable(int ud, bool duringTransfer) {
    if (ud != kBoardDescriptor || !online_) {
        fail(abi::kErrorDriver, EBADF);
        return false;
    }
    if (transfer_.pending && !duringTransfer) {
        fail(abi::kErrorInProgress);
        return false;
    }
    return true;
}

// A transfer refused before it started still becomes transfer_, so report() sets ERR and iberr; a
// refused read also clears END.
void SimulatedBoard::startFailed(Kind kind, int error) {
    transfer_ = Transfer{};
    transfer_.kind = kind;
    transfer_.error = error;
    if (kind == Kind::Read) {
        lastReadEnded_ = false;
    }
    report();
}

// endSeen decides END for the read; a read ended by a full buffer or by an abort leaves END off.
void SimulatedBoard::finish(int error) {
    transfer_.pending = false;
    transfer_.error = error;
    if (transfer_.kind == Kind::Read) {
        lastReadEnded_ = transfer_.endSeen;
    }
}

void SimulatedBoard::abortTransfer() {
    if (!transfer_.pending) {
        return;
    }
    if (transfer_.kind == Kind::Read) {
        // The instrument may be talking: it is told to stop, and whatever it sent before it
        // heard that is dropped.
        queueClear(ClearKind::StopTalking);
    }
    // A write keeps the bytes already framed: they reach the instrument, and count.
    finish(abi::kErrorAborted);
}

// Used by find() and by going online: address 0, code 13, which is 10 s in kTimeLimits, EOT on,
// and system controller but not in charge until interfaceClear().
void SimulatedBoard::resetConfiguration() {
    pad_ = 0;
    sad_ = 0;
    timeLimit_ = 13;
    eos_ = 0;
    eot_ = true;
    systemController_ = true;
    controllerInCharge_ = false;
    remote_ = false;
    talker_.reset();
    listeners_.reset();
    configureEnabled_ = false;
    lastReadEnded_ = false;
    transfer_ = Transfer{};
}

int SimulatedBoard::find(const char* name) {
    if (name == nullptr || !isBoardName(name)) {
        fail(abi::kErrorNoBoard);
        return -1;
    }
    abortTransfer();
    pump();  // notices an instrument that went away
    online_ = true;
    resetConfiguration();
    // Reconnects only when no instrument is known, so repeated finds keep an existing connection.
    // A failed connect still returns the descriptor, and transfers then report no listeners.
    if (!instrumentPresent()) {
        disconnect();
        connect();
    }
    succeed();
    return kBoardDescriptor;
}

int SimulatedBoard::online(int ud, int value) {
    if (ud != kBoardDescriptor) {
        return fail(abi::kErrorDriver, EBADF);
    }
    abortTransfer();
    // Going offline drops the connection and the transfer; calls through usable() are refused
    // until find() or online with a non-zero value.
    if (value == 0) {
        online_ = false;
        disconnect();
        transfer_ = Transfer{};
        return succeed();
    }
    online_ = true;
    resetConfiguration();
    if (!instrumentPresent()) {
        disconnect();
        connect();
    }
    return succeed();
}

// The configuration calls report the setting's previous value in the error variable.
int SimulatedBoard::primaryAddress(int ud, int value) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    if (value < 0 || value > kLastAddress) {
        return fail(abi::kErrorArgument);
    }
    status_.iberr = std::exchange(pad_, value);
    return succeed();
}

int SimulatedBoard::secondaryAddress(int ud, int value) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    // 0 means none; otherwise only 0x60 to 0x7E pass.
    if (value != 0 && (value < 0x60 || value > 0x7E)) {
        return fail(abi::kErrorArgument);
    }
    status_.iberr = std::exchange(sad_, value);
    return succeed();
}

int SimulatedBoard::timeLimit(int ud, int value) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    // The value indexes kTimeLimits, so only codes 0 to 17 pass.
    if (value < 0 || value >= static_cast<int>(std::size(kTimeLimits))) {
        return fail(abi::kErrorArgument);
    }
    status_.iberr = std::exchange(timeLimit_, value);
    return succeed();
}

int SimulatedBoard::endOfString(int ud, int value) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    if (value < 0 || value > 0xFFFF) {
        return fail(abi::kErrorArgument);
    }
    status_.iberr = std::exchange(eos_, value);
    return succeed();
}

int SimulatedBoard::endOfTransfer(int ud, int value) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    // The old setting is reported as 1 or 0.
    status_.iberr = std::exchange(eot_, value != 0) ? 1 : 0;
    return succeed();
}

// Timing accepts only 1 to 3; it, autopoll and interrupts are accepted without changing anything,
// and every other option reports no capability.
int SimulatedBoard::configure(int ud, int option, int value) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    switch (option) {
        case abi::kOptionTiming:
            if (value < 1 || value > 3) {
                return fail(abi::kErrorArgument);
            }
            break;
        case abi::kOptionAutopoll:
        case abi::kOptionInterrupts:
            break;
        default:
            return fail(abi::kErrorNoCapability);
    }
    return succeed();
}

// Accepted and ignored.
int SimulatedBoard::dma(int ud, int) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    return succeed();
}

int SimulatedBoard::systemControl(int ud, int value) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    // Giving up system control also gives up being controller in charge.
    status_.iberr = std::exchange(systemController_, value != 0) ? 1 : 0;
    if (!systemController_) {
        controllerInCharge_ = false;
    }
    return succeed();
}

int SimulatedBoard::remoteEnable(int ud, int value) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    // Remote enable needs the board to be system controller.
    if (!systemController_) {
        return fail(abi::kErrorNotSystemCtrl);
    }
    status_.iberr = std::exchange(remote_, value != 0) ? 1 : 0;
    return succeed();
}

int SimulatedBoard::interfaceClear(int ud) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    if (!systemController_) {
        return fail(abi::kErrorNotSystemCtrl);
    }
    // Everybody stops talking and listening; the board takes control.
    talker_.reset();
    listeners_.reset();
    configureEnabled_ = false;
    controllerInCharge_ = true;
    // The instrument drops a half-received message on this clear; pump() starts sending the frame
    // right away.
    queueClear(ClearKind::Interface);
    pump();
    return succeed();
}

int SimulatedBoard::command(int ud, const void* bytes, long count) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    // A count of 0 with a null pointer is allowed.
    if (count < 0 || (count > 0 && bytes == nullptr)) {
        return fail(abi::kErrorArgument);
    }
    if (!controllerInCharge_) {
        startFailed(Kind::Command, abi::kErrorNotController);
        return status_.ibsta;
    }
    pump();
    if (!instrumentPresent()) {
        // Nobody on the bus accepts the bytes.
        startFailed(Kind::Command, abi::kErrorNoListeners);
        return status_.ibsta;
    }
    const auto* command = static_cast<const std::uint8_t*>(bytes);
    for (long i = 0; i < count; ++i) {
        // Only seven bits count; the top bit is masked off before matching.
        const std::uint8_t byte = command[i] & 0x7F;
        // When the byte right after a configure-enable is a secondary address, it sets
        // cableMetres_ instead of acting as a command.
        if (configureEnabled_) {
            configureEnabled_ = false;
            if (byte >= abi::kSecondaryBase) {
                cableMetres_ = byte - abi::kSecondaryBase;
                continue;
            }
        }
        if (byte == abi::kUnlisten) {
            listeners_.reset();
        } else if (byte == abi::kUntalk) {
            talker_.reset();
        } else if (byte >= abi::kListenBase && byte < abi::kUnlisten) {
            // Several listeners may be set at once, but there is only one talker.
            listeners_.set(byte - abi::kListenBase);
        } else if (byte >= abi::kTalkBase && byte < abi::kUntalk) {
            talker_ = byte - abi::kTalkBase;
        } else if (byte == abi::kConfigureEnable) {
            configureEnabled_ = true;
        } else if (byte == abi::kDeviceClear ||
                   (byte == abi::kSelectedDeviceClear &&
                    listeners_.test(static_cast<std::size_t>(*instrument_)))) {
            // Universal device clear always reaches the instrument; selected device clear reaches
            // it only when it is addressed to listen.
            queueClear(ClearKind::Device);
        }
        // Secondary addresses and the other commands change nothing on this bus.
    }
    // Command bytes complete at once with the whole count done, and pump() sends any clears queued
    // above.
    transfer_ = Transfer{};
    transfer_.kind = Kind::Command;
    transfer_.count = count;
    transfer_.done = count;
    pump();
    return report();
}

int SimulatedBoard::write(int ud, const void* bytes, long count) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    if (count < 0 || (count > 0 && bytes == nullptr)) {
        return fail(abi::kErrorArgument);
    }
    pump();
    // Writing requires the board itself to be the talker and the instrument to be a listener.
    if (!talker_ || *talker_ != pad_) {
        startFailed(Kind::Write, abi::kErrorNotAddressed);
        return status_.ibsta;
    }
    if (!instrumentPresent() || !listeners_.test(static_cast<std::size_t>(*instrument_))) {
        startFailed(Kind::Write, abi::kErrorNoListeners);
        return status_.ibsta;
    }
    transfer_ = Transfer{};
    transfer_.kind = Kind::Write;
    transfer_.out = static_cast<const std::uint8_t*>(bytes);
    transfer_.count = count;
    // A zero-length write completes at once. Otherwise flush() frames the data piece by piece and
    // finishes the transfer once every piece has left out_.
    transfer_.pending = count > 0;
    pump();
    return report();
}

int SimulatedBoard::read(int ud, void* buffer, long count) {
    if (!usable(ud)) {
        return status_.ibsta;
    }
    if (count < 0 || (count > 0 && buffer == nullptr)) {
        return fail(abi::kErrorArgument);
    }
    pump();
    // The board must be addressed to listen at its own address.
    if (!listeners_.test(static_cast<std::size_t>(pad_))) {
        startFailed(Kind::Read, abi::kErrorNotAddressed);
        return status_.ibsta;
    }
    transfer_ = Transfer{};
    transfer_.kind = Kind::Read;
    transfer_.in = static_cast<std::uint8_t*>(buffer);
    transfer_.count = count;
    transfer_.pending = count > 0;
    // END is cleared first, so an END from an earlier read never shows.
    lastReadEnded_ = false;
    // Only a present instrument addressed to talk ever sends; otherwise the read waits for a
    // talker that does not come, until it is stopped.
    if (transfer_.pending && instrumentPresent() && talker_ == instrument_) {
        // The grant is the buffer size, capped at the 32-bit maximum a Talk payload holds, and
        // written little-endian like frame lengths.
        const auto grant = static_cast<std::uint32_t>(std::min<long>(count, 0xFFFFFFFFL));
        const std::uint8_t payload[4] = {
            static_cast<std::uint8_t>(grant), static_cast<std::uint8_t>(grant >> 8),
            static_cast<std::uint8_t>(grant >> 16), static_cast<std::uint8_t>(grant >> 24)};
        queueFrame(FrameKind::Talk, payload);
    }
    pump();
    return report();
}

int SimulatedBoard::wait(int ud, int mask) {
    if (ud != kBoardDescriptor || !online_) {
        return fail(abi::kErrorDriver, EBADF);
    }
    pump();
    // Only these bits can be awaited; TIMO in the mask only turns the time limit on.
    const int awaited = mask & (abi::kStatusCmpl | abi::kStatusEnd | abi::kStatusCic |
                                abi::kStatusTacs | abi::kStatusLacs);
    if (awaited == 0) {
        // The caller polls in a loop: while the transfer waits for the instrument, the rest of
        // this time slice is better spent by the instrument's side.
        if (transfer_.pending) {
            ::sched_yield();
        }
        return report();
    }
    const std::chrono::microseconds limit = kTimeLimits[timeLimit_];
    // Code 0 means no limit, and the loop then runs until a bit appears.
    const bool timed = (mask & abi::kStatusTimo) != 0 && limit.count() > 0;
    const Clock::time_point deadline = Clock::now() + limit;
    // Each round polls the socket for up to 10 ms, so a wait reacts to the instrument within about
    // that time.
    while ((boardBits() & awaited) == 0) {
        if (timed && Clock::now() >= deadline) {
            report();
            status_.ibsta |= abi::kStatusTimo;
            return status_.ibsta;
        }
        pump(10);
    }
    return report();
}

int SimulatedBoard::stop(int ud) {
    if (ud != kBoardDescriptor || !online_) {
        return fail(abi::kErrorDriver, EBADF);
    }
    if (!transfer_.pending) {
        return succeed();
    }
    // A stopped read tells the instrument to stop talking, and what it already sent is dropped
    // until its Cleared arrives.
    abortTransfer();
    pump();
    return report();
}

bool SimulatedBoard::connect() {
    // The board always uses the default path, which the environment variable can override.
    const std::string path = defaultSocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    // The socket turns non-blocking only after a blocking connect, so pump() never blocks on it.
    if (result != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    bus_ = fd;
    scratch_.resize(kReceiveChunk);
    // The instrument greets at once with its address.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kHelloWaitMs);
    // pump(10) takes frames until Hello sets instrument_; the loop also ends if the connection
    // drops.
    while (bus_ >= 0 && !instrument_ && Clock::now() < deadline) {
        pump(10);
    }
    // Without a greeting within kHelloWaitMs the connection is dropped, and the board stays
    // without an instrument.
    if (!instrument_) {
        disconnect();
        return false;
    }
    return true;
}

void SimulatedBoard::disconnect() {
    if (bus_ >= 0) {
        ::close(bus_);
        bus_ = -1;
    }
    instrument_.reset();
    out_.clear();
    outSent_ = 0;
    // A fresh reader discards any half-read frame, so a new connection starts at a frame boundary.
    reader_ = FrameReader{};
    // Clears sent on the old connection will never be answered.
    clearsOutstanding_ = 0;
    // A pending read stays pending, so wait() runs until its time limit or until stop().
    if (transfer_.pending && transfer_.kind == Kind::Write) {
        finish(abi::kErrorNoListeners);  // the listener left the bus
    }
}

// With no connection, frames are dropped without error.
void SimulatedBoard::queueFrame(FrameKind kind, std::span<const std::uint8_t> payload) {
    if (bus_ < 0) {
        return;
    }
    const auto header = frameHeader(kind, static_cast<std::uint32_t>(payload.size()));
    out_.insert(out_.end(), header.begin(), header.end());
    out_.insert(out_.end(), payload.begin(), payload.end());
}

// Counted only when actually queued, so take() drops data only while a clear this connection sent
// is unanswered.
void SimulatedBoard::queueClear(ClearKind kind) {
    if (bus_ < 0) {
        return;
    }
    const std::uint8_t payload[1] = {static_cast<std::uint8_t>(kind)};
    queueFrame(FrameKind::Clear, payload);
    ++clearsOutstanding_;
}

void SimulatedBoard::pump(int waitMs) {
    if (bus_ < 0) {
        // Without a connection a positive wait still sleeps, so the loop in wait() does not spin.
        if (waitMs > 0) {
            ::poll(nullptr, 0, waitMs);
        }
        return;
    }
    if (waitMs > 0) {
        // A pending write counts as sending even with out_ empty, because flush() will queue its
        // next piece.
        const bool sending =
            outSent_ < out_.size() || (transfer_.pending && transfer_.kind == Kind::Write);
        pollfd ready{bus_, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        ::poll(&ready, 1, waitMs);
    }
    flush();
    receive();
    flush();
}

void SimulatedBoard::flush() {
    while (bus_ >= 0) {
        // The next write piece is queued only once earlier bytes are all out, so out_ holds at
        // most one write frame.
        if (outSent_ == out_.size()) {
            out_.clear();
            outSent_ = 0;
            if (!transfer_.pending || transfer_.kind != Kind::Write) {
                return;
            }
            // Finished only after the last piece has left out_, so ibcntl counts bytes handed to
            // the socket.
            if (transfer_.done == transfer_.count) {
                finish(-1);  // every byte is on its way to the listener
                return;
            }
            // The next piece of the write; END goes with its last byte when end-of-transfer
            // is on.
            const long size = std::min<long>(kMaxPayload, transfer_.count - transfer_.done);
            const bool last = transfer_.done + size == transfer_.count;
            queueFrame(last && eot_ ? FrameKind::DataEnd : FrameKind::Data,
                       std::span(transfer_.out + transfer_.done, static_cast<std::size_t>(size)));
            transfer_.done += size;
        }
        const ssize_t sent = ::send(bus_, out_.data() + outSent_, out_.size() - outSent_,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            outSent_ += static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            // Any other failure, a closed peer included, drops the connection.
            disconnect();
            return;
        }
    }
}

void SimulatedBoard::receive() {
    while (bus_ >= 0) {
        const ssize_t got = ::recv(bus_, scratch_.data(), scratch_.size(), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        // A result of 0 is the instrument closing.
        if (got <= 0) {
            disconnect();  // the instrument left the bus
            return;
        }
        std::span<const std::uint8_t> bytes(scratch_.data(), static_cast<std::size_t>(got));
        FrameReader::Piece piece;
        bool broken = false;
        // Pieces are handled at once because data pieces point into scratch_, which the next recv
        // overwrites.
        while (reader_.next(bytes, piece, broken)) {
            take(piece);
        }
        if (broken) {
            disconnect();
            return;
        }
    }
}

void SimulatedBoard::take(const FrameReader::Piece& piece) {
    switch (piece.kind) {
        case FrameKind::Hello:
            // An address above 30 is ignored, leaving the board without an instrument.
            if (piece.payload[0] <= kLastAddress) {
                instrument_ = piece.payload[0];
            }
            return;
        case FrameKind::Cleared:
            if (clearsOutstanding_ > 0) {
                --clearsOutstanding_;
            }
            return;
        case FrameKind::Data:
        case FrameKind::DataEnd: {
            // Bytes sent before the instrument heard a clear, or for no read, are dropped.
            if (clearsOutstanding_ > 0 || !transfer_.pending || transfer_.kind != Kind::Read) {
                return;
            }
            // Bytes beyond the buffer's room are dropped. END counts only when the frame's last
            // byte fit: with 10 bytes of room, a 12-byte DataEnd frame fills the buffer and
            // finishes without END.
            const auto room = static_cast<std::size_t>(transfer_.count - transfer_.done);
            const std::size_t take = std::min(room, piece.payload.size());
            std::memcpy(transfer_.in + transfer_.done, piece.payload.data(), take);
            transfer_.done += static_cast<long>(take);
            if (piece.kind == FrameKind::DataEnd && piece.frameEnds &&
                take == piece.payload.size()) {
                transfer_.endSeen = true;
                finish(-1);
            } else if (transfer_.done == transfer_.count) {
                finish(-1);
            }
            return;
        }
        case FrameKind::Talk:
        case FrameKind::Clear:
            return;  // only the controller sends these
    }
}

}  // namespace kelvra::sim::gpibbus
