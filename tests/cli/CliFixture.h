#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "Simulator.h"
// The models of each family and the file helpers (writeBytes, readBytes, treeOf, trickyBytes).
#include "instrument/FileServiceFixture.h"
#include "support/TempDir.h"

namespace kelvra::test {

// An instrument simulated in this process on a free loopback port, its drive C: in a temporary
// folder, and a PC folder for the files that travel; kelvra-cli runs as a separate process.
class CliFixture : public ::testing::Test {
  protected:
    void startInstrument(int family, sim::Faults faults = {},
                         std::string driveDescription = "Hard Drive") {
        sim::SimConfig config;
        config.port = 0;
        config.model = modelOfFamily(family);
        config.serial = "SN4711";
        config.drives.push_back(sim::DriveSpec{'C', vnaDir.path(), std::move(driveDescription)});
        config.faults = std::move(faults);
        simulator = std::make_unique<sim::Simulator>(config);
        std::string error;
        ASSERT_TRUE(simulator->start(error)) << error;
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(simulator->port()); }

    // kelvra-cli --tcpip <the simulator> ARGS..., without a terminal.
    CliRun cli(std::vector<std::string> arguments) const {
        return runCli(withAddress(std::move(arguments)));
    }

    std::vector<std::string> withAddress(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--tcpip", address()});
        return arguments;
    }

    std::filesystem::path vna(const std::string& relative = {}) const {
        return relative.empty() ? vnaDir.path() : vnaDir.path() / relative;
    }
    std::filesystem::path pc(const std::string& relative = {}) const {
        return relative.empty() ? pcDir.path() : pcDir.path() / relative;
    }

    TempDir vnaDir;
    TempDir pcDir;
    std::unique_ptr<sim::Simulator> simulator;
};

// For failure messages: the run's outputs.
inline std::string describe(const CliRun& run) {
    return "exit " + std::to_string(run.exitCode) + "\nstdout:\n" + run.out + "stderr:\n" +
           run.err + "terminal:\n" + run.terminal;
}

}  // namespace kelvra::test
