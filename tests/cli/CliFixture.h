#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "Simulator.h"
#include "support/TempDir.h"

namespace kelvra::test {

// Models that make the simulator an instrument of each family.
inline const char* modelOfFamily(int family) {
    switch (family) {
        case 2:
            return "KT7311B";
        case 3:
            return "KT7357A";
        default:
            return "KT7200";
    }
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry under a folder by its relative path: a file with its content, a folder as "/".
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    if (!std::filesystem::exists(root)) {
        return tree;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), root).string();
        tree[relative] = entry.is_directory() ? std::string("/") : readBytes(entry.path());
    }
    return tree;
}

// Content that trips careless framing: block headers, NULs, line feeds, quotes and every byte.
inline std::string trickyBytes(std::size_t size, unsigned seed) {
    const std::string pattern = std::string("#41000\n\0\r;'", 11);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = (i % 7 == 0) ? pattern[(i / 7 + seed) % pattern.size()]
                                : static_cast<char>((i * 131 + seed) & 0xFF);
    }
    return bytes;
}

// An instrument simulated in this process on a free loopback port, its drive C: in a temporary
// folder, and a PC folder for the files that travel; kelvra-cli runs as a separate process.
class CliFixture : public ::testing::Test {
  protected:
    void startInstrument(int family, sim::Faults faults = {}) {
        sim::SimConfig config;
        config.port = 0;
        config.model = modelOfFamily(family);
        config.serial = "SN4711";
        config.drives.push_back(sim::DriveSpec{'C', vnaDir.path(), "Hard Drive"});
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
