#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "RpcWire.h"

#include "platform/HostFile.h"
#include "platform/TcpSocket.h"

namespace kelvra::sim::vxi11 {

// A portmapper that knows one program: it answers the queries of version 2 (GETPORT) and of
// rpcbind versions 3 and 4 (GETADDR) over TCP for the VXI-11 core program with the core
// channel's port, and with "not registered" for anything else. It listens on one address only,
// never on every interface.
class Portmapper {
  public:
    Portmapper() = default;
    ~Portmapper();
    Portmapper(const Portmapper&) = delete;
    Portmapper& operator=(const Portmapper&) = delete;

    // Listens on address:port (111 for clients to find it; 0 takes a free port).
    bool start(const std::string& address, std::uint16_t port, std::uint16_t corePort,
               std::string& error);
    void stop();
    std::uint16_t port() const { return listener_.port(); }

  private:
    void serve();
    void serveConnection(int fd);
    std::vector<char> answer(const rpc_msg& call, XDR& xdrs) const;

    std::string address_;
    std::uint16_t corePort_ = 0;
    TcpListener listener_;
    hostfile::Descriptor stopRead_;
    hostfile::Descriptor stopWrite_;
    std::thread thread_;
};

}  // namespace kelvra::sim::vxi11
