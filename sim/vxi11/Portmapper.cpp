/*
 * Runs a one-thread portmapper on a TCP listener. start binds the listener, makes a non-blocking
 * stop pipe and starts a thread that accepts clients one at a time. Each client is handed to
 * serveCalls, whose handler answer decodes GETPORT or GETADDR queries. Only the VXI-11 core
 * program at its one version over TCP maps to the core port given to start; other queries get port
 * 0 or an empty address. stop writes one byte into the stop pipe, which every wait of the thread
 * watches, then joins the thread and closes the listener.
 */
#include "Portmapper.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <rpc/rpc.h>

#include <rpc/pmap_prot.h>
#include <rpc/rpcb_prot.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "RpcWire.h"
#include "vxi11.h"

namespace kelvra::sim::vxi11 {

namespace {

// Caps one query record; a larger record fails the read and ends the connection.
constexpr std::size_t kQueryLimit = 4096;
// Versions outside this range of 2 to 4 get PROG_MISMATCH carrying the range. Version 2 is the
// portmapper protocol; versions 3 and 4 are rpcbind.
constexpr rpcvers_t kRpcbindLowest = PMAPVERS;    // 2
constexpr rpcvers_t kRpcbindHighest = RPCBVERS4;  // 4

bool isCoreProgram(rpcprog_t program, rpcvers_t version) {
    return program == DEVICE_CORE && version == DEVICE_CORE_VERSION;
}

// The universal address of a TCP port on an IPv4 address: "a.b.c.d.high.low".
std::string universalAddress(const std::string& address, std::uint16_t port) {
    return address + "." + std::to_string(port >> 8) + "." + std::to_string(port & 0xFF);
}

}  // namespace

Portmapper::~Portmapper() {
    stop();
}

bool Portmapper::start(const std::string& address, std::uint16_t port, std::uint16_t corePort,
                       std::string& error) {
    // Set before the thread starts, so answer reads them without a lock.
    address_ = address;
    corePort_ = corePort;
    if (!listener_.listen(address, port, 16)) {
        error = "portmapper cannot listen on " + address + ":" + std::to_string(port) + ": " +
                std::strerror(errno);
        return false;
    }
    int ends[2] = {-1, -1};
    // Non-blocking so the write in stop cannot block. Nothing reads the byte, so the read end
    // stays readable and every later wait sees the stop.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot make the stop pipe: ") + std::strerror(errno);
        listener_.close();
        return false;
    }
    stopRead_ = hostfile::Descriptor(ends[0]);
    stopWrite_ = hostfile::Descriptor(ends[1]);
    // Started last, once every member serve relies on is set.
    thread_ = std::thread([this] { serve(); });
    return true;
}

void Portmapper::stop() {
    if (thread_.joinable()) {
        const char byte = 1;
        // Retries only on EINTR; one byte is enough to wake the thread.
        while (::write(stopWrite_.get(), &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    listener_.close();
}

void Portmapper::serve() {
    for (;;) {
        // Stop or a failed wait ends the thread; only Ready on the listener goes on to accept.
        if (waitFor(listener_.fd(), POLLIN, -1, WakeSources{stopRead_.get()}) != Wake::Ready) {
            return;
        }
        // The next client is accepted only after this one's connection has ended.
        TcpSocket client = listener_.accept(0);
        if (client.isOpen()) {
            serveConnection(client.fd());
        }
    }
}

void Portmapper::serveConnection(int fd) {
    // A client waiting to connect ends a connection that went quiet.
    RecordStream stream(fd, WakeSources{stopRead_.get(), -1, listener_.fd()});
    // answer is only reached for records that decode as calls; the connection ends when the client
    // goes, a record is no call, a reply is empty or cannot be written, or stop fires.
    serveCalls(stream, kQueryLimit,
               [this](const rpc_msg& call, XDR& xdrs) { return answer(call, xdrs); });
}

std::vector<char> Portmapper::answer(const rpc_msg& call, XDR& xdrs) const {
    const std::uint32_t xid = call.rm_xid;
    const rpcvers_t version = call.rm_call.cb_vers;
    const rpcproc_t procedure = call.rm_call.cb_proc;
    if (call.rm_call.cb_prog != PMAPPROG) {
        // Any other program gets PROG_UNAVAIL with no body.
        return encodeReply(xid, PROG_UNAVAIL, nullptr, nullptr, 0);
    }
    if (version < kRpcbindLowest || version > kRpcbindHighest) {
        return encodeMismatch(xid, PROG_MISMATCH, kRpcbindLowest, kRpcbindHighest);
    }
    if (procedure == NULLPROC) {
        // NULLPROC answers each version in range with an empty success.
        return encodeReply(xid, SUCCESS, xdrOf(noResults), nullptr, 0);
    }
    // In version 2 this procedure number means GETPORT; in versions 3 and 4 it is GETADDR, handled
    // below.
    if (version == PMAPVERS && procedure == PMAPPROC_GETPORT) {
        pmap query{};
        if (!xdr_pmap(&xdrs, &query)) {
            return encodeReply(xid, GARBAGE_ARGS, nullptr, nullptr, 0);
        }
        // Port 0 is the answer for anything not registered. The protocol must be TCP, since the
        // core channel listens only there.
        u_long port = isCoreProgram(query.pm_prog, query.pm_vers) && query.pm_prot == IPPROTO_TCP
                          ? corePort_
                          : 0;
        // The port is encoded as an unsigned long; 8 bytes of room are hinted for it.
        return encodeReply(xid, SUCCESS, xdrOf(xdr_u_long), &port, 8);
    }
    if (version != PMAPVERS && procedure == RPCBPROC_GETADDR) {
        rpcb query{};
        if (!xdr_rpcb(&xdrs, &query)) {
            // Frees whatever decoding allocated before it failed.
            xdr_free(xdrOf(xdr_rpcb), &query);
            return encodeReply(xid, GARBAGE_ARGS, nullptr, nullptr, 0);
        }
        // A null netid or any other netid, such as udp, is treated as not registered.
        const bool tcp = query.r_netid != nullptr && std::strcmp(query.r_netid, "tcp") == 0;
        std::string text = isCoreProgram(query.r_prog, query.r_vers) && tcp
                               ? universalAddress(address_, corePort_)
                               : std::string();
        // Freed before the reply is built; text does not point into query.
        xdr_free(xdrOf(xdr_rpcb), &query);
        // xdr_wrapstring takes a char**, so the address of the pointer is passed. An empty text
        // encodes as an empty address, the answer for not registered.
        char* answer = text.data();
        return encodeReply(xid, SUCCESS, xdrOf(xdr_wrapstring), &answer, text.size() + 8);
    }
    // Any other procedure in a valid version gets PROC_UNAVAIL.
    return encodeReply(xid, PROC_UNAVAIL, nullptr, nullptr, 0);
}

}  // namespace kelvra::sim::vxi11
