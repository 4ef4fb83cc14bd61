#pragma once

#include <rpc/rpc.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvra::sim::vxi11 {

// What a wait of the server ended on.
enum class Wake { Ready, Stop, Abort, Preempt, Timeout, Failed };

// The descriptors a wait also watches: the server's stop signal, the abort signal of the core
// channel and the listening socket (a client waiting there pre-empts the current one). -1 is
// none.
struct WakeSources {
    int stop = -1;
    int abort = -1;
    int listener = -1;
};

// Waits until `fd` is ready for `events`, something in `sources` fires, or timeoutMs passes
// (-1: no limit).
Wake waitFor(int fd, short events, int timeoutMs, const WakeSources& sources);

// ONC RPC over TCP: every message is a record of fragments, each behind a four-byte mark (the
// top bit set on the last fragment, the rest its length).
class RecordStream {
  public:
    RecordStream(int fd, WakeSources sources) : fd_(fd), sources_(sources) {}

    // Reads one whole record into `record`. A record longer than `limit` is refused (Failed).
    // While waiting for its first byte a pre-empting client or the stop signal end the read.
    Wake read(std::vector<char>& record, std::size_t limit);
    // Writes the bytes, which carry their own record mark (see encodeReply).
    Wake write(const std::vector<char>& bytes);

  private:
    Wake readExactly(char* into, std::size_t count, bool first);

    int fd_;
    WakeSources sources_;
};

// Answers one call, whose arguments `xdrs` is positioned at; an empty reply ends the
// connection.
using CallHandler = std::function<std::vector<char>(const rpc_msg& call, XDR& xdrs)>;

// Serves the calls that come on the stream, each record at most `limit` bytes, until the client
// goes, a record is no call, a reply cannot be written, or `handle` gives no reply.
void serveCalls(RecordStream& stream, std::size_t limit, const CallHandler& handle);

// Room for the credentials of a call, which the server reads and ignores.
struct CallAuthRoom {
    char credentials[MAX_AUTH_BYTES];
    char verifier[MAX_AUTH_BYTES];
};

// Decodes the header of a call in `record`; `xdrs` is then positioned at the arguments. False
// when the record is not a well-formed version 2 call.
bool decodeCall(std::vector<char>& record, XDR& xdrs, rpc_msg& call, CallAuthRoom& room);

// A reply record (mark included) to the call `xid`: SUCCESS with the results encoded by
// `encode`, or the given error status with nothing more. `sizeHint` is the room the results
// are likely to need.
std::vector<char> encodeReply(std::uint32_t xid, accept_stat status, xdrproc_t encode,
                              void* results, std::size_t sizeHint);
// The reply to a call of a program or version that is not served here.
std::vector<char> encodeMismatch(std::uint32_t xid, accept_stat status, rpcvers_t low,
                                 rpcvers_t high);

template <typename Function>
xdrproc_t xdrOf(Function function) {
    return reinterpret_cast<xdrproc_t>(function);
}

// The results of a procedure that returns nothing.
inline bool_t noResults(XDR*, void*) {
    return TRUE;
}

}  // namespace kelvra::sim::vxi11
