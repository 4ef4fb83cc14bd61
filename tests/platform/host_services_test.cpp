/*
 * Checks the host query helpers against the real machine: the computer name, the running module's
 * path, the version record, PATH lookup, and whether startDetached both launches a shell program
 * and refuses one it cannot find.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/HostServices.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

TEST(HostServices, NamesAndVersion) {
    EXPECT_FALSE(computerName().empty());
    EXPECT_TRUE(std::filesystem::exists(modulePath()));
    EXPECT_EQ(versionRecord().productName, "KELVRA");
    EXPECT_FALSE(versionRecord().productVersion.empty());
}

TEST(HostServices, FindOnPath) {
    EXPECT_FALSE(findOnPath("sh").empty());
    EXPECT_TRUE(findOnPath("kelvra-no-such-program").empty());
}

TEST(HostServices, StartDetachedRunsTheProgramAndReportsAMissingOne) {
    test::TempDir dir;
    const std::filesystem::path marker = dir.path() / "ran";
    // The shell creates the marker file, which is the only sign the detached child actually ran.
    const std::vector<std::string> args{"-c", "touch '" + marker.string() + "'"};
    ASSERT_TRUE(startDetached("sh", args));
    // The detached program runs on its own; wait for its mark without a fixed sleep.
    for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
    // A name not found on the search path makes startDetached return false instead of starting
    // anything.
    EXPECT_FALSE(startDetached("kelvra-no-such-program", {}));
}

}  // namespace
}  // namespace kelvra
