#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Channel.h"
#include "ResourceName.h"
#include "RpcConnection.h"

namespace kelvra::visa {

// The port every VXI-11 instrument answers portmapper queries on.
inline constexpr std::uint16_t kPortmapperPort = 111;

// Asks the portmapper at host:portmapperPort for the TCP port of the VXI-11 core program.
ViStatus queryCorePort(const sockaddr_in& host, std::uint16_t portmapperPort,
                       std::uint32_t timeoutMs, std::uint16_t& corePort, std::string& detail);

// A link to a VXI-11 instrument: the core channel with its link, and the abort channel.
class Vxi11Channel final : public Channel {
  public:
    // Finds the core port through the portmapper, connects, creates the link for the device
    // and connects the abort channel, all within timeoutMs.
    static ViStatus open(const ResourceName& name, std::uint16_t portmapperPort,
                         std::uint32_t timeoutMs, std::unique_ptr<Vxi11Channel>& channel,
                         std::string& detail);
    ~Vxi11Channel() override;

    ViStatus write(std::span<const char> bytes, bool end, std::uint32_t timeoutMs,
                   std::size_t& written) override;
    ViStatus read(std::span<char> into, const ReadSettings& settings, std::size_t& got) override;
    void abort() override;
    void forceStop() override;
    void clearAbort() override { aborted_ = false; }

    std::uint32_t maxRecvSize() const { return maxRecvSize_; }

  private:
    Vxi11Channel() = default;

    RpcConnection core_;
    RpcConnection abortChannel_;
    long link_ = 0;
    std::uint32_t maxRecvSize_ = 0;
    std::atomic<bool> aborted_{false};
};

}  // namespace kelvra::visa
