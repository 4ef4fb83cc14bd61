/*
 * Carries ONC RPC over TCP. waitFor polls a socket together with stop, abort and listener
 * descriptors and ranks what woke it. RecordStream builds whole records from marked fragments and
 * writes replies, leaving out of each wait the sources that must not cut a message short.
 * serveCalls loops: it reads a record, decodes its header with decodeCall, hands the positioned
 * XDR stream to a handler and writes the reply. encodeReply and encodeMismatch build accepted
 * replies with a null verifier into a buffer that already starts with the record mark, so write
 * sends them unchanged.
 */
#include "RpcWire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvra::sim::vxi11 {

namespace {

// Example: the mark 0x80000010 is the last fragment and holds 16 bytes.
constexpr std::uint32_t kLastFragment = 0x80000000u;
constexpr std::size_t kMarkSize = 4;
// Room for the reply header: xid, direction, status, verifier and accept status.
constexpr std::size_t kReplyHeaderRoom = 64;

// Big-endian, the order of marks on the wire.
std::uint32_t readMark(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

void putMark(char* bytes, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

// When encoding fails, for example because the results need more than the room given, the reply is
// empty, and serveCalls then ends the connection.
std::vector<char> encodeWith(rpc_msg& reply, std::size_t sizeHint) {
    // Encoding starts after the four mark bytes, which are filled once the length is known.
    std::vector<char> bytes(kMarkSize + kReplyHeaderRoom + sizeHint);
    XDR xdrs;
    xdrmem_create(&xdrs, bytes.data() + kMarkSize, static_cast<u_int>(bytes.size() - kMarkSize),
                  XDR_ENCODE);
    if (!xdr_replymsg(&xdrs, &reply)) {
        xdr_destroy(&xdrs);
        return {};
    }
    const u_int length = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    // Each reply is sent as a single fragment, so the last-fragment bit is set here.
    putMark(bytes.data(), kLastFragment | length);
    // Trims the unused room so only the mark and the encoded bytes are sent. Example: 28 encoded
    // bytes make a 32-byte record.
    bytes.resize(kMarkSize + length);
    return bytes;
}

}  // namespace

Wake waitFor(int fd, short events, int timeoutMs, const WakeSources& sources) {
    for (;;) {
        // poll ignores negative descriptors, so -1 turns a source off; fd may also be -1 for a
        // plain sleep.
        pollfd fds[4] = {{fd, events, 0},
                         {sources.stop, POLLIN, 0},
                         {sources.abort, POLLIN, 0},
                         {sources.listener, POLLIN, 0}};
        const int n = ::poll(fds, 4, timeoutMs);
        if (n < 0) {
            if (errno == EINTR) {
                // After a signal the wait starts over with the full timeout.
                continue;
            }
            return Wake::Failed;
        }
        if (n == 0) {
            return Wake::Timeout;
        }
        // The order of checks sets priority: stop beats a ready fd, which beats abort, which beats
        // a waiting client. Example: with data and a new client both pending, Ready is returned.
        if (fds[1].revents != 0) {
            return Wake::Stop;
        }
        if (fds[0].revents != 0) {
            return Wake::Ready;  // hang-up and errors too: the next call tells which
        }
        if (fds[2].revents != 0) {
            return Wake::Abort;
        }
        // Only the listener entry is left to have fired, so a client waiting to connect pre-empts.
        return Wake::Preempt;
    }
}

Wake RecordStream::readExactly(char* into, std::size_t count, bool first) {
    std::size_t got = 0;
    while (got < count) {
        // Abort is never watched while reading or writing; it ends only the server's pauses.
        WakeSources sources = sources_;
        sources.abort = -1;
        // The listener may pre-empt only before the first byte of a record. Once any byte has
        // come, the rest of the record is awaited.
        if (!first || got > 0) {
            sources.listener = -1;  // a message under way is read to its end
        }
        const Wake wake = waitFor(fd_, POLLIN, -1, sources);
        if (wake != Wake::Ready) {
            return wake;
        }
        const ssize_t n = ::recv(fd_, into + got, count - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            return Wake::Failed;
        }
    }
    return Wake::Ready;
}

Wake RecordStream::read(std::vector<char>& record, std::size_t limit) {
    // Fragments are appended until one carries the last-fragment bit.
    record.clear();
    bool last = false;
    while (!last) {
        char mark[kMarkSize];
        // record.empty() is true only before the first fragment, so only that first mark can be
        // pre-empted by a waiting client.
        Wake wake = readExactly(mark, kMarkSize, record.empty());
        if (wake != Wake::Ready) {
            return wake;
        }
        const std::uint32_t value = readMark(mark);
        last = (value & kLastFragment) != 0;
        const std::size_t length = value & ~kLastFragment;
        // The limit covers the whole record, not each fragment. Example: with limit 4096, 4000
        // bytes held and a 200-byte fragment fail before the fragment is read.
        if (record.size() + length > limit) {
            return Wake::Failed;
        }
        const std::size_t start = record.size();
        record.resize(start + length);
        wake = readExactly(record.data() + start, length, false);
        if (wake != Wake::Ready) {
            return wake;
        }
    }
    return Wake::Ready;
}

Wake RecordStream::write(const std::vector<char>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        WakeSources sources = sources_;
        // A reply being sent is not given up for an abort or a waiting client, only for stop or a
        // failure.
        sources.abort = -1;
        sources.listener = -1;
        const Wake wake = waitFor(fd_, POLLOUT, -1, sources);
        if (wake != Wake::Ready) {
            return wake;
        }
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return Wake::Failed;
        }
    }
    return Wake::Ready;
}

void serveCalls(RecordStream& stream, std::size_t limit, const CallHandler& handle) {
    std::vector<char> record;
    while (stream.read(record, limit) == Wake::Ready) {
        XDR xdrs;
        rpc_msg call;
        CallAuthRoom room;
        // room must outlive the handler call, because the decoded credentials and verifier are
        // stored in it.
        const bool isCall = decodeCall(record, xdrs, call, room);
        const std::vector<char> reply = isCall ? handle(call, xdrs) : std::vector<char>{};
        // Runs even when decoding failed, since decodeCall creates the stream before it decodes
        // anything.
        xdr_destroy(&xdrs);
        // An empty reply, from a record that is no call or from the handler, ends the connection
        // with nothing sent.
        if (reply.empty() || stream.write(reply) != Wake::Ready) {
            return;
        }
    }
}

bool decodeCall(std::vector<char>& record, XDR& xdrs, rpc_msg& call, CallAuthRoom& room) {
    std::memset(&call, 0, sizeof call);
    // Credentials and verifier decode into the caller's fixed room rather than into allocated
    // memory.
    call.rm_call.cb_cred.oa_base = room.credentials;
    call.rm_call.cb_verf.oa_base = room.verifier;
    xdrmem_create(&xdrs, record.data(), static_cast<u_int>(record.size()), XDR_DECODE);
    // A reply message, or a call of another RPC version, counts as no call, and serveCalls then
    // ends the connection.
    return xdr_callmsg(&xdrs, &call) && call.rm_direction == CALL &&
           call.rm_call.cb_rpcvers == RPC_MSG_VERSION;
}

std::vector<char> encodeReply(std::uint32_t xid, accept_stat status, xdrproc_t encode,
                              void* results, std::size_t sizeHint) {
    rpc_msg reply{};
    reply.rm_xid = xid;
    reply.rm_direction = REPLY;
    reply.rm_reply.rp_stat = MSG_ACCEPTED;
    reply.acpted_rply.ar_verf = _null_auth;
    reply.acpted_rply.ar_stat = status;
    // Error statuses carry no results, so encode and results are ignored for them.
    if (status == SUCCESS) {
        reply.acpted_rply.ar_results.where = static_cast<caddr_t>(results);
        reply.acpted_rply.ar_results.proc = encode;
    }
    return encodeWith(reply, sizeHint);
}

std::vector<char> encodeMismatch(std::uint32_t xid, accept_stat status, rpcvers_t low,
                                 rpcvers_t high) {
    rpc_msg reply{};
    reply.rm_xid = xid;
    reply.rm_direction = REPLY;
    reply.rm_reply.rp_stat = MSG_ACCEPTED;
    reply.acpted_rply.ar_verf = _null_auth;
    reply.acpted_rply.ar_stat = status;
    // The range of versions the client may retry with.
    reply.acpted_rply.ar_vers.low = low;
    reply.acpted_rply.ar_vers.high = high;
    // No results follow a mismatch, so no extra room is hinted.
    return encodeWith(reply, 0);
}

}  // namespace kelvra::sim::vxi11
