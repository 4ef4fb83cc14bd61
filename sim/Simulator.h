#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DriveFileSystem.h"
#include "FaultMailbox.h"
#include "Interpreter.h"
#include "SimConfig.h"
#include "TempFolder.h"
#include "platform/HostFile.h"
#include "platform/TcpSocket.h"

namespace kelvra::sim {

// The simulated instrument: a socket server on its own thread that greets each connection with
// "100 Connection accepted", reads messages and answers them. One connection is served at a
// time; each starts clean. Stopping (or destroying the object) ends the thread and removes any
// temporary drive folder.
//
//     SimConfig config;  // 127.0.0.1, a free port, C: in a temporary folder
//     Simulator sim(config);
//     std::string error;
//     if (!sim.start(error)) { ... }
//     connect to 127.0.0.1:sim.port() ...
class Simulator {
  public:
    explicit Simulator(SimConfig config);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Prepares the drives, listens and starts serving; false with `error` when it cannot.
    bool start(std::string& error);
    void stop();

    std::uint16_t port() const { return port_; }
    const std::string& address() const { return config_.listenAddress; }
    Family family() const { return familyOf(config_.model, config_.helpLangLong); }
    // The host folder of a served drive; empty when the letter is not served.
    std::filesystem::path driveFolder(char letter) const;
    // The drives served, with their host folders; empty before start.
    std::vector<DriveSpec> servedDrives() const {
        return files_ ? files_->drives() : std::vector<DriveSpec>{};
    }
    // New faults, in force from the next message on.
    void setFaults(const Faults& faults);

  private:
    bool prepareDrives(std::string& error);
    void serve();
    void serveConnection(TcpSocket socket);

    SimConfig config_;
    TempFolder temporaryDrive_;
    std::optional<DriveFileSystem> files_;
    std::optional<Interpreter> interpreter_;
    TcpListener listener_;
    std::uint16_t port_ = 0;
    hostfile::Descriptor stopRead_;
    hostfile::Descriptor stopWrite_;
    FaultMailbox faults_;
    std::thread thread_;
};

}  // namespace kelvra::sim
