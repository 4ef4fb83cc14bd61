/*
 * Builds a fixture that starts an in-process instrument simulator on loopback, with its drive C:
 * in one temporary folder and a PC drive C: in another. The program state's link is attached to
 * the simulator over TCP/IP. Helpers write, read and compare file trees as raw bytes. Members are
 * built in declaration order, so both folders exist before the state and the simulator
 * configuration use their paths.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Simulator.h"
#include "link/LinkLifecycle.h"
#include "shell/ProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempDir.h"

namespace kelvra::test {

// Models that make the simulator an instrument of each family.
inline const char* modelOfFamily(int family) {
    // Families 2 and 3 each have their own model. Any other family falls back to the default.
    switch (family) {
        case 2:
            return "KT7311B";
        case 3:
            return "KT7357A";
        default:
            return "KT7200";
    }
}

inline DriveTable pcDrives(const std::filesystem::path& cDrive) {
    DriveTable drives;
    drives.add(DriveMapping{'C', cDrive.string(), DriveType::Fixed, "TESTPC", true});
    return drives;
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // Parent folders are created first. Binary mode keeps the bytes exactly as given, with no
    // line-end translation.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under a folder by its relative path, with its content; folders as "/" entries.
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    // A missing root gives an empty map instead of an iterator error.
    if (!std::filesystem::exists(root)) {
        return tree;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), root).string();
        // Keys are paths relative to the root, so trees under different roots compare equal when
        // their contents match.
        tree[relative] = entry.is_directory() ? std::string("/") : readBytes(entry.path());
    }
    return tree;
}

// Content that trips careless framing: "#" headers, NULs and line feeds inside.
inline std::string trickyBytes(std::size_t size, unsigned seed) {
    // The length 11 is passed so that the embedded NUL stays in the string. A string built from
    // the C string alone would end at the NUL.
    const std::string pattern = std::string("#41000\n\0\r;'", 11);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Every seventh byte comes from the pattern, rotated by seed. The rest follow
        // (i*131+seed)&0xFF, so with seed 0, byte 0 is pattern[0], byte 7 is pattern[1] and byte 1
        // is 131.
        bytes[i] = (i % 7 == 0) ? pattern[(i / 7 + seed) % pattern.size()]
                                : static_cast<char>((i * 131 + seed) & 0xFF);
    }
    return bytes;
}

// A program state talking to an in-process simulator over loopback, a PC drive C: in a
// temporary folder, and the scripted user.
class FileServiceFixture {
  public:
    explicit FileServiceFixture(int family, sim::Faults faults = {}, bool helpLangLong = false)
        : state(pcDrives(pcDir.path())),
          ui(state.dialogs),
          simulator(config(family, faults, helpLangLong)) {
        std::string error;
        // A failed start is reported with the simulator's error and kept in started for the tests
        // to check.
        started = simulator.start(error);
        EXPECT_TRUE(started) << error;
        state.link.interfaceKind = KindTcpip;
        // The config asks for port 0, so the port is read back from the running simulator.
        state.link.tcpPort = simulator.port();
        attachLink(state.link, nullptr, &ui, &state.stopRequested);
    }
    // The link is torn down in the destructor body, before the simulator and the folders are
    // destroyed as members.
    ~FileServiceFixture() { destroyLink(state.link); }

    std::filesystem::path vnaRoot() const { return vnaDir.path(); }
    std::filesystem::path pcRoot() const { return pcDir.path(); }

    TempDir pcDir;
    TempDir vnaDir;
    ProgramState state;
    ScriptedUserInterface ui;
    sim::Simulator simulator;
    bool started = false;

  private:
    sim::SimConfig config(int family, const sim::Faults& faults, bool helpLangLong) {
        sim::SimConfig c;
        c.port = 0;
        c.model = modelOfFamily(family);
        c.serial = "SN4711";
        c.helpLangLong = helpLangLong;
        c.drives.push_back(sim::DriveSpec{'C', vnaDir.path(), "Hard Drive"});
        c.faults = faults;
        return c;
    }
};

}  // namespace kelvra::test
