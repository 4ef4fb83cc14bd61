#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "DriveFileSystem.h"
#include "FaultMailbox.h"
#include "Interpreter.h"
#include "SimConfig.h"
#include "platform/HostFile.h"

namespace kelvra::sim {

// The simulated instrument on the simulated GPIB bus: a Unix socket server on its own thread
// where the simulated GPIB driver finds the instrument (at `gpibSocket`, else at the path the
// driver uses by default). One driver is served at a time; a new one takes over. The drives
// are `config.drives`, which must name at least one.
//
//     SimConfig config;  // drives, model, faults as for the socket server
//     config.gpibAddress = 6;
//     config.gpibSocket = dir / "bus.sock";
//     GpibBusServer bus(config);
//     std::string error;
//     if (!bus.start(error)) { ... }
class GpibBusServer {
  public:
    explicit GpibBusServer(SimConfig config);
    ~GpibBusServer();
    GpibBusServer(const GpibBusServer&) = delete;
    GpibBusServer& operator=(const GpibBusServer&) = delete;

    bool start(std::string& error);
    void stop();

    const std::string& socketPath() const { return socketPath_; }
    std::uint8_t address() const { return address_; }
    // New faults, in force from the next message on.
    void setFaults(const Faults& faults);

  private:
    bool listen(std::string& error);
    void serve();
    void serveConnection(hostfile::Descriptor connection);

    SimConfig config_;
    std::uint8_t address_;
    std::string socketPath_;
    std::optional<DriveFileSystem> files_;
    std::optional<Interpreter> interpreter_;
    hostfile::Descriptor listener_;
    bool bound_ = false;
    hostfile::Descriptor stopRead_;
    hostfile::Descriptor stopWrite_;
    FaultMailbox faults_;
    std::thread thread_;
};

}  // namespace kelvra::sim
