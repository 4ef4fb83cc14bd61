#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Channel.h"
#include "ResourceName.h"
#include "platform/HostFile.h"

namespace kelvra::visa {

// Finds the device file of the usbtmc driver for the instrument with this vendor ID, product ID
// and serial number: every usbtmc entry under <sysfs>/class/usbmisc leads to its USB interface,
// whose parent device holds idVendor, idProduct and serial. The device file is <dev>/<entry>.
bool findUsbtmcDevice(const std::filesystem::path& sysfsRoot, const std::filesystem::path& devRoot,
                      std::uint16_t vendorId, std::uint16_t productId, std::string_view serial,
                      std::filesystem::path& deviceFile);

// A USB instrument through the device file of the Linux usbtmc driver: a write is one message
// (END on its last byte when asked), a read returns at the end of a message or at the count.
class UsbtmcChannel final : public Channel {
  public:
    static ViStatus open(const std::filesystem::path& deviceFile,
                         std::unique_ptr<UsbtmcChannel>& channel, std::string& detail);

    ViStatus write(std::span<const char> bytes, bool end, std::uint32_t timeoutMs,
                   std::size_t& written) override;
    ViStatus read(std::span<char> into, const ReadSettings& settings, std::size_t& got) override;
    void abort() override;
    void forceStop() override { abort(); }
    void clearAbort() override;

  private:
    UsbtmcChannel() = default;
    // Waits until the device file is ready for `events` or an abort comes; false on abort.
    bool waitReady(short events, std::uint32_t timeoutMs, bool& timedOut);

    hostfile::Descriptor device_;
    hostfile::Descriptor wakeRead_;
    hostfile::Descriptor wakeWrite_;
    std::atomic<bool> aborted_{false};
    bool endOfMessage_ = true;  // what the driver was last told to do at the end of a write
};

}  // namespace kelvra::visa
