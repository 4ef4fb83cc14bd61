/*
 * Opens and drives a VXI-11 link over ONC RPC. queryCorePort asks the instrument's portmapper for
 * the TCP port of the core program; open connects to that port, creates a link for the named
 * device, and tries to connect the abort channel. The destructor destroys the link again. write
 * and read split a transfer into device_write and device_read calls on the core channel and map
 * RPC and device failures onto VISA statuses. The atomic aborted_ flag is checked before each call
 * and after a failed one, so abort or forceStop end a running transfer with VI_ERROR_ABORT until
 * clearAbort resets the flag.
 */
#include "Vxi11Channel.h"

#include <rpc/pmap_prot.h>

#include <algorithm>
#include <limits>

#include "Vxi11Protocol.h"
#include "vxi11.h"

namespace kelvra::visa {

namespace {

using namespace kelvra::vxi11;

// Time the RPC layer waits for a reply beyond the instrument's own I/O time-out.
constexpr std::uint32_t kReplyMarginMs = 5000;
// Waiting for ever, in the RPC layer's terms.
constexpr std::uint32_t kEndlessMs = std::numeric_limits<std::int32_t>::max() / 2;
// Short calls: the abort and the link's removal.
constexpr std::uint32_t kShortCallMs = 3000;
// A link's largest write chunk is at least this, whatever the instrument said.
constexpr std::uint32_t kSmallestRecvSize = 1;

// Adds the margin so the instrument can report its own time-out before the RPC layer gives up,
// e.g. 2000 ms gives 7000 ms. An infinite time-out, or any value within the margin of kEndlessMs
// (from 1073736823 up), becomes kEndlessMs, so the sum can never pass it.
std::uint32_t replyWait(std::uint32_t ioTimeoutMs) {
    if (ioTimeoutMs == VI_TMO_INFINITE || ioTimeoutMs >= kEndlessMs - kReplyMarginMs) {
        return kEndlessMs;
    }
    return ioTimeoutMs + kReplyMarginMs;
}

// Maps a VXI-11 device error code onto a VISA status; any code not listed becomes VI_ERROR_IO.
ViStatus deviceError(long error) {
    switch (error) {
        case kIoTimeout:
            return VI_ERROR_TMO;
        case kAborted:
            return VI_ERROR_ABORT;
        case kLocked:
            return VI_ERROR_RSRC_LOCKED;
        case kInvalidLink:
            return VI_ERROR_CONN_LOST;
        default:
            return VI_ERROR_IO;
    }
}

// The reply of device_read, decoded straight into the caller's buffer, never past `capacity`.
struct ReadTarget {
    // Filled by decodeReadReply in the order the reply carries them: error, reason, then the data.
    Device_ErrorCode error = 0;
    long reason = 0;
    // into and capacity are set by the caller before the call; got is written only when the data
    // decoded.
    char* into = nullptr;
    u_int capacity = 0;
    u_int got = 0;
};

bool_t decodeReadReply(XDR* xdrs, ReadTarget* reply) {
    if (!xdr_Device_ErrorCode(xdrs, &reply->error) || !xdr_long(xdrs, &reply->reason)) {
        return FALSE;
    }
    // xdr_bytes needs a char** and decodes into the buffer it points to when that pointer is not
    // null, so a local copy keeps reply->into unchanged.
    char* into = reply->into;
    u_int length = 0;
    // More data than asked for fails the decoding instead of running past the buffer.
    if (!xdr_bytes(xdrs, &into, &length, reply->capacity)) {
        return FALSE;
    }
    reply->got = length;
    return TRUE;
}

// The RPC calls take the generic xdrproc_t, while each XDR routine has its own typed signature, so
// every routine is cast before it is passed.
template <typename Function>
xdrproc_t xdrOf(Function function) {
    return reinterpret_cast<xdrproc_t>(function);
}

}  // namespace

// Timed-out RPC calls give VI_ERROR_TMO; every other failure gives VI_ERROR_RSRC_NFOUND, with the
// reason in detail.
ViStatus queryCorePort(const sockaddr_in& host, std::uint16_t portmapperPort,
                       std::uint32_t timeoutMs, std::uint16_t& corePort, std::string& detail) {
    RpcConnection portmapper;
    if (!portmapper.open(host, portmapperPort, PMAPPROG, PMAPVERS, timeoutMs, detail)) {
        detail = "portmapper: " + detail;
        return VI_ERROR_RSRC_NFOUND;
    }
    pmap query{};
    query.pm_prog = DEVICE_CORE;
    query.pm_vers = DEVICE_CORE_VERSION;
    query.pm_prot = IPPROTO_TCP;
    u_long port = 0;
    const clnt_stat status = portmapper.call(PMAPPROC_GETPORT, xdrOf(xdr_pmap), &query,
                                             xdrOf(xdr_u_long), &port, timeoutMs);
    if (status != RPC_SUCCESS) {
        detail = std::string("portmapper: ") + clnt_sperrno(status);
        return status == RPC_TIMEDOUT ? VI_ERROR_TMO : VI_ERROR_RSRC_NFOUND;
    }
    // A port of 0 means the core program is not registered, and anything above 65535 cannot be a
    // TCP port.
    if (port == 0 || port > std::numeric_limits<std::uint16_t>::max()) {
        detail = "no VXI-11 core program registered";
        return VI_ERROR_RSRC_NFOUND;
    }
    corePort = static_cast<std::uint16_t>(port);
    return VI_SUCCESS;
}

// Steps run in order: resolve the host, ask for the core port, connect, create_link, then the
// abort channel. The new channel reaches the caller only after the link exists; on any earlier
// return `channel` is left as it was.
ViStatus Vxi11Channel::open(const ResourceName& name, std::uint16_t portmapperPort,
                            std::uint32_t timeoutMs, std::unique_ptr<Vxi11Channel>& channel,
                            std::string& detail) {
    sockaddr_in host{};
    if (!resolveHost(name.host, host, detail)) {
        return VI_ERROR_RSRC_NFOUND;
    }
    std::uint16_t corePort = 0;
    ViStatus status = queryCorePort(host, portmapperPort, timeoutMs, corePort, detail);
    if (status < 0) {
        return status;
    }
    std::unique_ptr<Vxi11Channel> fresh(new Vxi11Channel());
    if (!fresh->core_.open(host, corePort, DEVICE_CORE, DEVICE_CORE_VERSION, timeoutMs, detail)) {
        detail = "core channel: " + detail;
        return VI_ERROR_RSRC_NFOUND;
    }
    std::string device = name.device;
    Create_LinkParms parms{};
    // The address of the new object, masked to 31 bits so the id stays non-negative in a long.
    parms.clientId = static_cast<long>(reinterpret_cast<std::uintptr_t>(fresh.get()) & 0x7FFFFFFF);
    parms.lockDevice = FALSE;
    parms.lock_timeout = 0;
    parms.device = device.data();
    Create_LinkResp reply{};
    const clnt_stat rpc = fresh->core_.call(create_link, xdrOf(xdr_Create_LinkParms), &parms,
                                            xdrOf(xdr_Create_LinkResp), &reply, timeoutMs);
    if (rpc != RPC_SUCCESS) {
        detail = std::string("create_link: ") + clnt_sperrno(rpc);
        return rpc == RPC_TIMEDOUT ? VI_ERROR_TMO : VI_ERROR_RSRC_NFOUND;
    }
    if (reply.error != kNoError) {
        detail = "create_link: device error " + std::to_string(reply.error);
        // A locked device is reported as busy, so the caller can tell it from a missing one.
        return reply.error == kLocked ? VI_ERROR_RSRC_BUSY : VI_ERROR_RSRC_NFOUND;
    }
    fresh->link_ = reply.lid;
    // Clamped into 1 to INT32_MAX: a reported size of 0 becomes 1, so each write chunk moves at
    // least one byte and the loop in write ends.
    fresh->maxRecvSize_ = static_cast<std::uint32_t>(std::clamp<u_long>(
        reply.maxRecvSize, kSmallestRecvSize, std::numeric_limits<std::int32_t>::max()));
    // Without the abort channel a transfer can still be stopped, by closing the core channel.
    std::string abortDetail;
    fresh->abortChannel_.open(host, reply.abortPort, DEVICE_ASYNC, DEVICE_ASYNC_VERSION, timeoutMs,
                              abortDetail);
    channel = std::move(fresh);
    status = VI_SUCCESS;
    return status;
}

Vxi11Channel::~Vxi11Channel() {
    if (core_.isOpen()) {
        Device_Link link = link_;
        Device_Error reply{};
        core_.call(destroy_link, xdrOf(xdr_Device_Link), &link, xdrOf(xdr_Device_Error), &reply,
                   kShortCallMs);
    }
}

ViStatus Vxi11Channel::write(std::span<const char> bytes, bool end, std::uint32_t timeoutMs,
                             std::size_t& written) {
    written = 0;
    // A do-while, so an empty span still sends one device_write of zero bytes, which carries END
    // when asked.
    do {
        if (aborted_) {
            return VI_ERROR_ABORT;
        }
        // Chunks never exceed maxRecvSize_: with 1000 and 2500 bytes the chunks are 1000, 1000 and
        // 500, and END goes only on the 500.
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - written, maxRecvSize_);
        const bool last = written + chunk == bytes.size();
        Device_WriteParms parms{};
        parms.lid = link_;
        parms.io_timeout = timeoutMs;
        parms.lock_timeout = 0;
        parms.flags = end && last ? kFlagEnd : 0;
        parms.data.data_len = static_cast<u_int>(chunk);
        parms.data.data_val = const_cast<char*>(bytes.data() + written);
        Device_WriteResp reply{};
        const clnt_stat rpc = core_.call(device_write, xdrOf(xdr_Device_WriteParms), &parms,
                                         xdrOf(xdr_Device_WriteResp), &reply, replyWait(timeoutMs));
        if (rpc != RPC_SUCCESS) {
            // Once aborted, a failed call is taken as the result of the abort, since forceStop
            // shuts the core connection down under a running call.
            return aborted_ ? VI_ERROR_ABORT : VI_ERROR_CONN_LOST;
        }
        if (reply.error != kNoError) {
            return deviceError(reply.error);
        }
        // A smaller reply.size is accepted; the loop then sends the rest, starting where the
        // instrument stopped.
        if (reply.size > chunk || (reply.size == 0 && chunk > 0)) {
            return VI_ERROR_IO;  // took more than it was given, or nothing at all
        }
        written += reply.size;
    } while (written < bytes.size());
    return VI_SUCCESS;
}

// Asks for the room left in `into`, at most INT32_MAX, and repeats until END, the terminating
// character or a full buffer. With 100 bytes of room, a reply of 60 with no reason bit leads to a
// request for 40; if those 40 come with END the result is VI_SUCCESS, not VI_SUCCESS_MAX_CNT.
ViStatus Vxi11Channel::read(std::span<char> into, const ReadSettings& settings, std::size_t& got) {
    got = 0;
    while (got < into.size()) {
        if (aborted_) {
            return VI_ERROR_ABORT;
        }
        const auto request = static_cast<u_int>(
            std::min<std::size_t>(into.size() - got, std::numeric_limits<std::int32_t>::max()));
        Device_ReadParms parms{};
        parms.lid = link_;
        parms.requestSize = request;
        parms.io_timeout = settings.timeoutMs;
        parms.lock_timeout = 0;
        parms.flags = settings.termCharEnabled ? kFlagTermCharSet : 0;
        parms.termChar = settings.termChar;
        ReadTarget reply;
        reply.into = into.data() + got;
        reply.capacity = request;
        const clnt_stat rpc =
            core_.call(device_read, xdrOf(xdr_Device_ReadParms), &parms, xdrOf(decodeReadReply),
                       &reply, replyWait(settings.timeoutMs));
        if (rpc != RPC_SUCCESS) {
            if (aborted_) {
                return VI_ERROR_ABORT;
            }
            // decodeReadReply fails when the instrument sends more than was asked, which shows up
            // as a decoding failure.
            return rpc == RPC_CANTDECODERES ? VI_ERROR_IO : VI_ERROR_CONN_LOST;
        }
        // Counted before the error check, so the caller also gets the bytes of a reply that
        // carried a device error.
        got += reply.got;
        if (reply.error != kNoError) {
            return deviceError(reply.error);
        }
        // END is checked before the terminating character, so a reply with both reasons returns
        // VI_SUCCESS.
        if ((reply.reason & kReasonEnd) != 0) {
            return VI_SUCCESS;
        }
        if (settings.termCharEnabled && (reply.reason & kReasonTermChar) != 0) {
            return VI_SUCCESS_TERM_CHAR;
        }
        if (reply.got == 0 && (reply.reason & kReasonCount) == 0) {
            return VI_ERROR_IO;  // neither data nor a reason: it would go round for ever
        }
    }
    return VI_SUCCESS_MAX_CNT;
}

void Vxi11Channel::abort() {
    // Set before the abort call, so a transfer failing because of it reports VI_ERROR_ABORT and
    // not a lost connection.
    aborted_ = true;
    if (!abortChannel_.isOpen()) {
        forceStop();
        return;
    }
    Device_Link link = link_;
    Device_Error reply{};
    const clnt_stat rpc = abortChannel_.call(device_abort, xdrOf(xdr_Device_Link), &link,
                                             xdrOf(xdr_Device_Error), &reply, kShortCallMs);
    // A device_abort that cannot be delivered falls back to shutting the core connection down.
    if (rpc != RPC_SUCCESS) {
        forceStop();
    }
}

// Shutting the core connection down makes a call blocked on it fail; the flag turns that failure
// into VI_ERROR_ABORT.
void Vxi11Channel::forceStop() {
    aborted_ = true;
    core_.shutDown();
}

}  // namespace kelvra::visa
