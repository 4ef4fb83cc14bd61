#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DriveFileSystem.h"
#include "FaultMailbox.h"
#include "Interpreter.h"
#include "MessageFramer.h"
#include "OutputQueue.h"
#include "Portmapper.h"
#include "RpcWire.h"
#include "SimConfig.h"
#include "platform/HostFile.h"
#include "platform/TcpSocket.h"

namespace kelvra::sim::vxi11 {

// Where the VXI-11 server listens and how large a write it takes at once.
struct Vxi11Options {
    std::uint16_t portmapperPort = 111;  // 0 takes a free port (tests without root)
    std::uint32_t maxRecvSize = 1024 * 1024;
};

// The simulated instrument over VXI-11: the core channel (links, writes, reads) and the abort
// channel, each on a free TCP port of `config.listenAddress`, found through a portmapper of its
// own on the same address. One client is served on the core channel at a time; a new one
// takes over. The drives are `config.drives`, which must name at least one.
//
//     SimConfig config;  // listenAddress, drives, model, faults as for the socket server
//     Vxi11Server server(config, Vxi11Options{});
//     std::string error;
//     if (!server.start(error)) { ... }   // port 111 needs root
class Vxi11Server {
  public:
    Vxi11Server(SimConfig config, Vxi11Options options);
    ~Vxi11Server();
    Vxi11Server(const Vxi11Server&) = delete;
    Vxi11Server& operator=(const Vxi11Server&) = delete;

    bool start(std::string& error);
    void stop();

    std::uint16_t corePort() const { return core_.port(); }
    std::uint16_t abortPort() const { return abort_.port(); }
    std::uint16_t portmapperPort() const { return portmapper_.port(); }
    // New faults, in force from the next call on.
    void setFaults(const Faults& faults);
    // How many device_write calls came, and how many of them carried END (for tests).
    std::uint64_t writeCalls() const;
    std::uint64_t endWrites() const;

  private:
    struct Link {
        MessageFramer framer;
        OutputQueue output;
    };

    void serveCore();
    void serveCoreConnection(int fd);
    void serveAbort();
    void serveAbortConnection(int fd);
    // The reply to one call of the core channel; empty when the connection must end.
    std::vector<char> coreCall(const rpc_msg& call, XDR& xdrs);
    std::vector<char> abortCall(const rpc_msg& call, XDR& xdrs);
    std::vector<char> createLink(std::uint32_t xid, XDR& xdrs);
    std::vector<char> deviceWrite(std::uint32_t xid, XDR& xdrs);
    // Empty with `drop` set when the connection must end.
    std::vector<char> deviceRead(std::uint32_t xid, XDR& xdrs, bool& drop);
    std::vector<char> deviceClear(std::uint32_t xid, XDR& xdrs);
    std::vector<char> destroyLink(std::uint32_t xid, XDR& xdrs);
    // Sleeps up to ms; what ended it (Timeout when the time passed).
    Wake pause(int ms) const;
    void drainAbort();

    SimConfig config_;
    Vxi11Options options_;
    std::optional<DriveFileSystem> files_;
    std::optional<Interpreter> interpreter_;
    Portmapper portmapper_;
    TcpListener core_;
    TcpListener abort_;
    hostfile::Descriptor stopRead_;
    hostfile::Descriptor stopWrite_;
    hostfile::Descriptor abortRead_;
    hostfile::Descriptor abortWrite_;
    // Core thread only.
    std::map<long, Link> links_;
    long nextLink_ = 1;
    Faults faults_;
    FaultMailbox postedFaults_{Faults{}};
    std::uint64_t connectionReplyBytes_ = 0;
    std::vector<char> readBuffer_;
    // Shared with the abort thread and tests.
    mutable std::mutex mutex_;
    std::set<long> liveLinks_;
    std::uint64_t writeCalls_ = 0;
    std::uint64_t endWrites_ = 0;
    std::thread coreThread_;
    std::thread abortThread_;
};

}  // namespace kelvra::sim::vxi11
