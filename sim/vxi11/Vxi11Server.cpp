/*
 * Serves the simulated instrument over VXI-11 with two threads. The core thread accepts one client
 * at a time and answers link, write, read, clear and destroy calls, keeping a framer and an output
 * queue for each link. The abort thread accepts abort-channel clients and, for a live link, writes
 * a byte into the abort pipe; the core thread notices it only while pausing inside a read and
 * drains it at the start of each later call. liveLinks_ and the test counters are the state both
 * threads share, guarded by mutex_, and faults reach the core thread through a mailbox checked at
 * each call. stop wakes both threads through the stop pipe before joining them.
 */
#include "Vxi11Server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include "Vxi11Protocol.h"
#include "vxi11.h"

namespace kelvra::sim::vxi11 {

namespace {

using namespace kelvra::vxi11;

// The most data one read reply carries, whatever the client asks for.
constexpr std::size_t kReadChunk = 2 * 1024 * 1024;
// Room for a call's header and arguments besides the data of a write.
constexpr std::size_t kCallOverhead = 4096;
// A paced reply goes out in pieces of this share of a second.
constexpr std::uint64_t kPaceSlicesPerSecond = 20;

// Both ends are non-blocking, so wake cannot block and drainAbort stops once the pipe is empty.
bool makePipe(hostfile::Descriptor& readEnd, hostfile::Descriptor& writeEnd, std::string& error) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    readEnd = hostfile::Descriptor(ends[0]);
    writeEnd = hostfile::Descriptor(ends[1]);
    return true;
}

// Retries only on EINTR. If the pipe is full the write fails with EAGAIN and is dropped; the pipe
// is already readable then.
void wake(const hostfile::Descriptor& writeEnd) {
    const char byte = 1;
    while (::write(writeEnd.get(), &byte, 1) < 0 && errno == EINTR) {
    }
}

// The reply for clear, destroy and abort; 8 bytes of room are hinted.
std::vector<char> errorReply(std::uint32_t xid, long error) {
    Device_Error reply{error};
    return encodeReply(xid, SUCCESS, xdrOf(xdr_Device_Error), &reply, 8);
}

std::vector<char> readReply(std::uint32_t xid, long error, long reason, char* data,
                            std::size_t length) {
    Device_ReadResp reply{};
    reply.error = error;
    reply.reason = reason;
    reply.data.data_len = static_cast<u_int>(length);
    reply.data.data_val = data;
    // The hint is the data length plus room for the fixed fields. Example: 1000 data bytes hint
    // 1016.
    return encodeReply(xid, SUCCESS, xdrOf(xdr_Device_ReadResp), &reply, length + 16);
}

}  // namespace

Vxi11Server::Vxi11Server(SimConfig config, Vxi11Options options)
    : config_(std::move(config)), options_(options), faults_(config_.faults) {}

Vxi11Server::~Vxi11Server() {
    stop();
}

bool Vxi11Server::start(std::string& error) {
    // A second start is refused while the threads run.
    if (coreThread_.joinable()) {
        error = "already started";
        return false;
    }
    error = validateConfig(config_);
    if (!error.empty()) {
        return false;
    }
    std::uint32_t binary = 0;
    if (!parseIpv4(config_.listenAddress, binary) || binary == 0) {
        // The portmapper answers for one address only, never for every interface.
        error =
            "the VXI-11 server needs one IPv4 address to listen on, not " + config_.listenAddress;
        return false;
    }
    if (config_.drives.empty()) {
        error = "the VXI-11 server needs at least one drive";
        return false;
    }
    // files_ is built first because interpreter_ is built from it.
    files_.emplace(config_.drives, familyOf(config_.model, config_.helpLangLong));
    interpreter_.emplace(config_, *files_);
    const std::string& address = config_.listenAddress;
    // Port 0 gives each channel a free port; the core port is then handed to the portmapper.
    if (!core_.listen(address, 0) || !abort_.listen(address, 0)) {
        error = "cannot listen on " + address + ": " + std::strerror(errno);
        return false;
    }
    if (!makePipe(stopRead_, stopWrite_, error) || !makePipe(abortRead_, abortWrite_, error)) {
        return false;
    }
    // Started only once the core listener exists, since the portmapper reports its port.
    if (!portmapper_.start(address, options_.portmapperPort, core_.port(), error)) {
        return false;
    }
    // Sized before the core thread starts; deviceRead never asks for more than kReadChunk of it.
    readBuffer_.resize(kReadChunk);
    coreThread_ = std::thread([this] { serveCore(); });
    abortThread_ = std::thread([this] { serveAbort(); });
    return true;
}

void Vxi11Server::stop() {
    if (coreThread_.joinable()) {
        // One byte in the stop pipe wakes both threads; the portmapper has its own stop pipe.
        wake(stopWrite_);
        coreThread_.join();
        // The abort thread watches the same stop pipe, and since nothing reads the byte, it stays
        // readable for that thread too.
        abortThread_.join();
    }
    portmapper_.stop();
    core_.close();
    abort_.close();
}

void Vxi11Server::setFaults(const Faults& faults) {
    // The core thread picks it up at its next call, in coreCall.
    postedFaults_.post(faults);
}

std::uint64_t Vxi11Server::writeCalls() const {
    const std::lock_guard lock(mutex_);
    return writeCalls_;
}

std::uint64_t Vxi11Server::endWrites() const {
    const std::lock_guard lock(mutex_);
    return endWrites_;
}

// Zero returns at once as if the time had passed, without polling.
Wake Vxi11Server::pause(int ms) const {
    if (ms == 0) {
        return Wake::Timeout;
    }
    // With fd -1 this is a plain sleep. Stop, an abort byte or a client waiting on the core
    // listener end it early, as Stop, Abort or Preempt.
    return waitFor(-1, 0, ms, WakeSources{stopRead_.get(), abortRead_.get(), core_.fd()});
}

void Vxi11Server::drainAbort() {
    char bytes[64];
    // Reads until the non-blocking pipe is empty or the read fails.
    while (::read(abortRead_.get(), bytes, sizeof bytes) > 0) {
    }
}

void Vxi11Server::serveCore() {
    for (;;) {
        if (waitFor(core_.fd(), POLLIN, -1, WakeSources{stopRead_.get()}) != Wake::Ready) {
            return;
        }
        TcpSocket client = core_.accept(0);
        if (client.isOpen()) {
            serveCoreConnection(client.fd());
        }
        // Links belong to the connection: when it ends, all of them go, and the abort thread no
        // longer treats their ids as live.
        links_.clear();
        const std::lock_guard lock(mutex_);
        liveLinks_.clear();
    }
}

void Vxi11Server::serveCoreConnection(int fd) {
    // The closeAfterReplyBytes fault counts bytes per connection, so each new client starts from
    // zero.
    connectionReplyBytes_ = 0;
    RecordStream stream(fd, WakeSources{stopRead_.get(), -1, core_.fd()});
    // A record may hold a write of maxRecvSize bytes plus the call header and other arguments.
    // Watching the core listener lets a waiting client end this connection between calls.
    serveCalls(stream, std::size_t{options_.maxRecvSize} + kCallOverhead,
               [this](const rpc_msg& call, XDR& xdrs) { return coreCall(call, xdrs); });
}

std::vector<char> Vxi11Server::coreCall(const rpc_msg& call, XDR& xdrs) {
    // Faults change only between calls, so one call always runs under a single fault set.
    if (postedFaults_.takeIfChanged(faults_)) {
        interpreter_->setFaults(faults_);
    }
    const std::uint32_t xid = call.rm_xid;
    if (call.rm_call.cb_prog != DEVICE_CORE) {
        return encodeReply(xid, PROG_UNAVAIL, nullptr, nullptr, 0);
    }
    if (call.rm_call.cb_vers != DEVICE_CORE_VERSION) {
        return encodeMismatch(xid, PROG_MISMATCH, DEVICE_CORE_VERSION, DEVICE_CORE_VERSION);
    }
    // An abort meant for an earlier call is over.
    drainAbort();
    bool drop = false;
    switch (call.rm_call.cb_proc) {
        case NULLPROC:
            return encodeReply(xid, SUCCESS, xdrOf(noResults), nullptr, 0);
        case create_link:
            return createLink(xid, xdrs);
        case device_write:
            return deviceWrite(xid, xdrs);
        case device_read:
            return deviceRead(xid, xdrs, drop);
        case device_clear:
            return deviceClear(xid, xdrs);
        case destroy_link:
            return destroyLink(xid, xdrs);
        default:
            return encodeReply(xid, PROC_UNAVAIL, nullptr, nullptr, 0);
    }
}

std::vector<char> Vxi11Server::createLink(std::uint32_t xid, XDR& xdrs) {
    Create_LinkParms parms{};
    // Decoded only to check it is well formed; the fields are freed unread.
    if (!xdr_Create_LinkParms(&xdrs, &parms)) {
        return encodeReply(xid, GARBAGE_ARGS, nullptr, nullptr, 0);
    }
    xdr_free(xdrOf(xdr_Create_LinkParms), &parms);
    // Ids count up from 1 for the server's lifetime and are not reused across connections.
    const long id = nextLink_++;
    // Creates an empty framer and output queue for the new id.
    links_[id];
    // Every link starts clean, as every connection of the socket server does.
    interpreter_->startConnection();
    {
        const std::lock_guard lock(mutex_);
        // Published so the abort thread can tell that this id is live.
        liveLinks_.insert(id);
    }
    Create_LinkResp reply{};
    reply.error = kNoError;
    reply.lid = id;
    // The client connects its abort channel to this port.
    reply.abortPort = abort_.port();
    // The largest write the client may send in one call, matching the record limit set in
    // serveCoreConnection.
    reply.maxRecvSize = options_.maxRecvSize;
    return encodeReply(xid, SUCCESS, xdrOf(xdr_Create_LinkResp), &reply, 32);
}

std::vector<char> Vxi11Server::deviceWrite(std::uint32_t xid, XDR& xdrs) {
    Device_WriteParms parms{};
    if (!xdr_Device_WriteParms(&xdrs, &parms)) {
        return encodeReply(xid, GARBAGE_ARGS, nullptr, nullptr, 0);
    }
    const auto found = links_.find(parms.lid);
    Device_WriteResp reply{};
    if (found == links_.end()) {
        // An unknown link gets an error with size 0, and the counters are left alone.
        reply.error = kInvalidLink;
    } else {
        const bool end = (parms.flags & kFlagEnd) != 0;
        {
            const std::lock_guard lock(mutex_);
            ++writeCalls_;
            // Counted before the data is interpreted.
            endWrites_ += end ? 1 : 0;
        }
        Link& link = found->second;
        std::vector<Message> messages;
        // The framer keeps a partial message across calls, so a command split over several writes
        // runs once it is complete.
        link.framer.feed(std::span(reinterpret_cast<const std::uint8_t*>(parms.data.data_val),
                                   parms.data.data_len),
                         messages);
        if (end && link.framer.midMessage()) {
            // END closes a message that has no line feed of its own.
            static constexpr std::uint8_t kLineFeed[] = {'\n'};
            link.framer.feed(kLineFeed, messages);
        }
        for (const Message& message : messages) {
            // Each complete message runs in order, and its output is queued for later device_read
            // calls; the write does not wait for that output to be read.
            link.output.push(interpreter_->run(message));
        }
        // Every byte is reported as taken, even when no message was completed.
        reply.size = parms.data.data_len;
    }
    // Frees the decoded data only after it has been fed to the framer.
    xdr_free(xdrOf(xdr_Device_WriteParms), &parms);
    return encodeReply(xid, SUCCESS, xdrOf(xdr_Device_WriteResp), &reply, 16);
}

std::vector<char> Vxi11Server::deviceRead(std::uint32_t xid, XDR& xdrs, bool& drop) {
    Device_ReadParms parms{};
    if (!xdr_Device_ReadParms(&xdrs, &parms)) {
        return encodeReply(xid, GARBAGE_ARGS, nullptr, nullptr, 0);
    }
    const auto found = links_.find(parms.lid);
    if (found == links_.end()) {
        // An unknown link gets an error with no data.
        return readReply(xid, kInvalidLink, 0, nullptr, 0);
    }
    OutputQueue& output = found->second.output;
    // Maps a pause to a device error. Timeout means carry on; Abort drops the front of the output
    // and reports kAborted; Stop or a waiting client sets drop so the connection ends without a
    // reply.
    const auto waitOrFail = [&](int ms) -> long {
        switch (pause(ms)) {
            case Wake::Timeout:
                return kNoError;
            case Wake::Abort:
                output.dropFront();
                return kAborted;
            default:
                drop = true;
                return kAborted;
        }
    };

    if (output.empty()) {
        // Nothing will come: the instrument answers only what it was asked.
        const int ms = parms.io_timeout >= static_cast<u_long>(std::numeric_limits<int>::max())
                           ? -1
                           : static_cast<int>(parms.io_timeout);
        // Example: io_timeout 2000 waits 2 s and then answers kIoTimeout. A value of INT_MAX or
        // more waits with no limit.
        const long error = waitOrFail(ms);
        return drop ? std::vector<char>{}
                    : readReply(xid, error == kNoError ? kIoTimeout : error, 0, nullptr, 0);
    }
    // The stall fault delays only the read at the start of a reply, not the reads for its later
    // chunks.
    if (output.atReplyStart() && faults_.stallMs > 0) {
        if (const long error = waitOrFail(static_cast<int>(faults_.stallMs)); error != kNoError) {
            return drop ? std::vector<char>{} : readReply(xid, error, 0, nullptr, 0);
        }
    }
    // Example: a requestSize of 5 MiB is cut to the 2 MiB chunk, and the client reads again for
    // the rest.
    std::size_t chunk = std::min<std::size_t>(parms.requestSize, kReadChunk);
    if (faults_.closeAfterReplyBytes) {
        const std::uint64_t limit = *faults_.closeAfterReplyBytes;
        // Once the connection has sent the fault's byte limit, the next read ends the connection
        // without a reply.
        if (connectionReplyBytes_ >= limit) {
            drop = true;
            return {};
        }
        // Example: a limit of 100 with 70 bytes already sent caps this chunk at 30.
        chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk, limit - connectionReplyBytes_));
    }
    if (faults_.bytesPerSecond > 0) {
        // Each read sends a twentieth of the rate after a matching wait. Example: 1000 bytes per
        // second gives 50-byte chunks after 50 ms each; 10 bytes per second clamps to 1 byte every
        // 100 ms.
        chunk = static_cast<std::size_t>(
            std::clamp<std::uint64_t>(faults_.bytesPerSecond / kPaceSlicesPerSecond, 1, chunk));
        const auto ms = static_cast<int>(chunk * 1000 / faults_.bytesPerSecond);
        if (const long error = waitOrFail(ms); error != kNoError) {
            return drop ? std::vector<char>{} : readReply(xid, error, 0, nullptr, 0);
        }
    }
    // The term char stops a read only when the client sets the flag.
    std::optional<char> stopAt;
    if ((parms.flags & kFlagTermCharSet) != 0) {
        stopAt = parms.termChar;
    }
    std::size_t got = 0;
    bool ended = false;
    if (!output.read(std::span<char>(readBuffer_.data(), chunk), stopAt, got, ended)) {
        drop = true;  // a file ended before its block: the reply cannot be finished
        return {};
    }
    // Counted only after a successful read, for the closeAfterReplyBytes limit.
    connectionReplyBytes_ += got;
    long reason = 0;
    // END takes precedence: when the reply ended, the term-char bit is not set, even if the last
    // byte matches.
    if (ended) {
        reason |= kReasonEnd;
    } else if (stopAt && got > 0 && readBuffer_[got - 1] == *stopAt) {
        reason |= kReasonTermChar;
    }
    // The count bit is added to END or term char whenever exactly the requested size was filled.
    // Example: requestSize 4 with 4 bytes read sets it.
    if (got == parms.requestSize) {
        reason |= kReasonCount;
    }
    return readReply(xid, kNoError, reason, readBuffer_.data(), got);
}

std::vector<char> Vxi11Server::deviceClear(std::uint32_t xid, XDR& xdrs) {
    Device_GenericParms parms{};
    if (!xdr_Device_GenericParms(&xdrs, &parms)) {
        return encodeReply(xid, GARBAGE_ARGS, nullptr, nullptr, 0);
    }
    const auto found = links_.find(parms.lid);
    if (found == links_.end()) {
        return errorReply(xid, kInvalidLink);
    }
    // Discards the queued output and any partial message of this link only.
    found->second.output.clear();
    found->second.framer.reset();
    return errorReply(xid, kNoError);
}

std::vector<char> Vxi11Server::destroyLink(std::uint32_t xid, XDR& xdrs) {
    Device_Link id = 0;
    if (!xdr_Device_Link(&xdrs, &id)) {
        return encodeReply(xid, GARBAGE_ARGS, nullptr, nullptr, 0);
    }
    // erase returns 0 for an unknown id, which is answered with kInvalidLink.
    if (links_.erase(id) == 0) {
        return errorReply(xid, kInvalidLink);
    }
    const std::lock_guard lock(mutex_);
    // From now on an abort for this id is answered with kInvalidLink.
    liveLinks_.erase(id);
    return errorReply(xid, kNoError);
}

void Vxi11Server::serveAbort() {
    for (;;) {
        if (waitFor(abort_.fd(), POLLIN, -1, WakeSources{stopRead_.get()}) != Wake::Ready) {
            return;
        }
        TcpSocket client = abort_.accept(0);
        if (client.isOpen()) {
            // One abort connection at a time; a client waiting on the abort listener ends it while
            // it is idle.
            serveAbortConnection(client.fd());
        }
    }
}

void Vxi11Server::serveAbortConnection(int fd) {
    // A client's abort channel stays open as long as its link; a new one takes over.
    RecordStream stream(fd, WakeSources{stopRead_.get(), -1, abort_.fd()});
    // An abort call carries only a link id, so the small overhead limit is enough.
    serveCalls(stream, kCallOverhead,
               [this](const rpc_msg& call, XDR& xdrs) { return abortCall(call, xdrs); });
}

std::vector<char> Vxi11Server::abortCall(const rpc_msg& call, XDR& xdrs) {
    const std::uint32_t xid = call.rm_xid;
    // Checked in the same order as coreCall: program, then version, then procedure.
    if (call.rm_call.cb_prog != DEVICE_ASYNC) {
        return encodeReply(xid, PROG_UNAVAIL, nullptr, nullptr, 0);
    }
    if (call.rm_call.cb_vers != DEVICE_ASYNC_VERSION) {
        return encodeMismatch(xid, PROG_MISMATCH, DEVICE_ASYNC_VERSION, DEVICE_ASYNC_VERSION);
    }
    if (call.rm_call.cb_proc == NULLPROC) {
        return encodeReply(xid, SUCCESS, xdrOf(noResults), nullptr, 0);
    }
    Device_Link id = 0;
    // device_abort is the only procedure besides NULLPROC.
    if (call.rm_call.cb_proc != device_abort) {
        return encodeReply(xid, PROC_UNAVAIL, nullptr, nullptr, 0);
    }
    if (!xdr_Device_Link(&xdrs, &id)) {
        return encodeReply(xid, GARBAGE_ARGS, nullptr, nullptr, 0);
    }
    bool live = false;
    {
        const std::lock_guard lock(mutex_);
        // Read under mutex_ because the core thread adds and removes ids.
        live = liveLinks_.count(id) > 0;
    }
    if (live) {
        // The byte ends the core thread's current pause in deviceRead, whichever link that read is
        // for. If no pause is running, drainAbort discards the byte at the next core call.
        wake(abortWrite_);
    }
    return errorReply(xid, live ? kNoError : kInvalidLink);
}

}  // namespace kelvra::sim::vxi11
