#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "SimClient.h"
#include "Simulator.h"
#include "support/TempDir.h"

namespace kelvra::sim::test {

// A simulator on a free loopback port whose C: drive is a fresh temporary folder.
class SimFixture : public ::testing::Test {
  protected:
    SimConfig config() const {
        SimConfig c;
        c.port = 0;
        c.drives = {{'C', drive_.path(), ""}};
        return c;
    }

    void start(const SimConfig& c) {
        sim_ = std::make_unique<Simulator>(c);
        std::string error;
        ASSERT_TRUE(sim_->start(error)) << error;
    }

    // A client that is connected and has read the greeting.
    std::unique_ptr<SimClient> connect() {
        auto client = std::make_unique<SimClient>();
        EXPECT_TRUE(client->connect(sim_->port()));
        return client;
    }

    std::filesystem::path host(const std::string& relative) const {
        return drive_.path() / relative;
    }

    void put(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(host(relative).parent_path());
        std::ofstream out(host(relative), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string contents(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    kelvra::test::TempDir drive_;
    std::unique_ptr<Simulator> sim_;
};

// Bytes of every value, with line feeds, NULs, "#" and ";" among them.
inline std::string awkwardBytes(std::size_t size) {
    std::string bytes;
    bytes.reserve(size);
    std::uint32_t seed = 12345;
    const char awkward[] = {'\n', '\0', '#', ';', '\'', '"', ','};
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes.push_back(i % 7 == 0 ? awkward[(i / 7) % sizeof awkward]
                                   : static_cast<char>(seed >> 24));
    }
    return bytes;
}

// The bytes of a definite-length block holding `data`.
inline std::string block(const std::string& data) {
    const std::string length = std::to_string(data.size());
    return "#" + std::to_string(length.size()) + length + data;
}

}  // namespace kelvra::sim::test
