#pragma once

#include <netinet/in.h>
#include <rpc/rpc.h>

#include <cstdint>
#include <string>

#include "platform/HostFile.h"

namespace kelvra::visa {

// An ONC RPC client over its own TCP connection: the connection is made here, with a time
// limit, and handed to the RPC library, which never closes it; both go with the object.
class RpcConnection {
  public:
    RpcConnection() = default;
    ~RpcConnection();
    RpcConnection(const RpcConnection&) = delete;
    RpcConnection& operator=(const RpcConnection&) = delete;

    // Connects to address:port (network byte order inside `address`) within timeoutMs and
    // makes the client for program/version. False with `error` when either fails.
    bool open(const sockaddr_in& address, std::uint16_t port, unsigned long program,
              unsigned long version, std::uint32_t timeoutMs, std::string& error);
    bool isOpen() const { return client_ != nullptr; }
    // One call; the reply is waited for at most timeoutMs.
    clnt_stat call(unsigned long procedure, xdrproc_t encode, void* arguments, xdrproc_t decode,
                   void* result, std::uint32_t timeoutMs);
    // Shuts the connection down, so that a call under way on another thread returns at once.
    void shutDown();
    void close();

  private:
    hostfile::Descriptor socket_;
    CLIENT* client_ = nullptr;
};

// Looks the host up as an IPv4 address (dotted-decimal text or a name).
bool resolveHost(const std::string& host, sockaddr_in& address, std::string& error);

}  // namespace kelvra::visa
