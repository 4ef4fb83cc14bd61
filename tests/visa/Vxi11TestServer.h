#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "BuiltinVisa.h"
#include "SimConfig.h"
#include "Vxi11Server.h"
#include "support/TempDir.h"

namespace kelvra::test {

// True when this process may listen on the portmapper's own port 111.
inline bool mayUsePort111() {
    return ::geteuid() == 0;
}

// The simulated instrument over VXI-11 on loopback with C: in a temporary folder, and a
// built-in VISA library that asks its portmapper, wherever that listens.
class Vxi11TestServer {
  public:
    explicit Vxi11TestServer(sim::vxi11::Vxi11Options options = {0, 1024 * 1024},
                             sim::Faults faults = {}, const std::string& model = "KT7200")
        : server(config(faults, model), options) {
        std::string error;
        started = server.start(error);
        EXPECT_TRUE(started) << error;
        startError = error;
        library = std::make_unique<visa::BuiltinVisa>(
            visa::BuiltinVisa::Options{"/sys", "/dev", server.portmapperPort()});
    }

    std::filesystem::path drive() const { return driveDir.path(); }

    TempDir driveDir;
    sim::vxi11::Vxi11Server server;
    std::unique_ptr<visa::BuiltinVisa> library;
    bool started = false;
    std::string startError;

  private:
    sim::SimConfig config(const sim::Faults& faults, const std::string& model) {
        sim::SimConfig c;
        c.listenAddress = "127.0.0.1";
        c.model = model;
        c.serial = "SN4711";
        c.drives.push_back(sim::DriveSpec{'C', driveDir.path(), "Hard Drive"});
        c.faults = faults;
        return c;
    }
};

}  // namespace kelvra::test
