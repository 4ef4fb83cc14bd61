/*
 * Unit tests of the helpers behind the command-line tool, each called directly with literal
 * inputs. normalizeInstrumentPath and splitLastName shape instrument paths. hostToPc and pcToHost
 * map host paths to and from drive C: through the table from hostDriveTable. isSameOrInside
 * compares PC paths, printable masks control bytes, and progressLine builds the fixed-width
 * progress line.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/CliPaths.h"
#include "cli/Printable.h"
#include "cli/ProgressLine.h"

namespace kelvra::cli {
namespace {

TEST(InstrumentPaths, WrittenAsOnTheInstrument) {
    struct Case {
        const char* typed;
        const char* sent;
    } cases[] = {
        {"C:\\DATA\\x.s2p", "C:\\DATA\\x.s2p"},
        {"c:/data/x.s2p", "C:\\data\\x.s2p"},
        {"C:", "C:\\"},
        {"C:/", "C:\\"},
        {"d:\\CAL\\", "D:\\CAL"},
        {"C:/a\\b/c", "C:\\a\\b\\c"},
    };
    for (const Case& c : cases) {
        std::string why;
        // why receives the reason when normalisation fails; the assertion prints it.
        const std::optional<std::string> path = normalizeInstrumentPath(c.typed, why);
        ASSERT_TRUE(path) << c.typed << ": " << why;
        EXPECT_EQ(*path, c.sent) << c.typed;
    }
}

TEST(InstrumentPaths, SplitBeforeTheLastName) {
    EXPECT_EQ(splitLastName("C:\\DATA\\x.s2p").folder, "C:\\DATA");
    EXPECT_EQ(splitLastName("C:\\DATA\\x.s2p").name, "x.s2p");
    EXPECT_EQ(splitLastName("C:\\x").folder, "C:\\");
    EXPECT_EQ(splitLastName("C:\\x").name, "x");
    // The drive root has no last name, so name is empty.
    EXPECT_EQ(splitLastName("C:\\").name, "");
}

TEST(HostPaths, BecomePcPathsOnTheHostRoot) {
    const DriveTable drives = hostDriveTable();
    EXPECT_EQ(hostToPc(drives, "/"), "C:\\");
    // "." and ".." are resolved, doubled and trailing separators dropped, before the backslashes
    // are added.
    EXPECT_EQ(hostToPc(drives, "/tmp/a/../b/"), "C:\\tmp\\b");
    EXPECT_EQ(hostToPc(drives, "/tmp/./c//d"), "C:\\tmp\\c\\d");
    // A name holding a backslash has no PC form.
    EXPECT_FALSE(hostToPc(drives, "/tmp/a\\b"));
    // A 301-character name has no PC form.
    EXPECT_FALSE(hostToPc(drives, "/" + std::string(300, 'x')));
    // A relative path resolves against the current folder, so only its drive prefix and last name
    // are checked.
    const std::string relative = *hostToPc(drives, "x");
    EXPECT_TRUE(relative.starts_with("C:\\")) << relative;
    EXPECT_TRUE(relative.ends_with("\\x")) << relative;
    EXPECT_EQ(pcToHost(drives, "C:\\tmp\\b"), "/tmp/b");
}

TEST(HostPaths, SameOrInsideIgnoresCaseAndWholeNamesOnly) {
    EXPECT_TRUE(isSameOrInside("C:\\A", "c:\\a"));
    EXPECT_TRUE(isSameOrInside("C:\\A\\B", "C:\\a"));
    // Only whole names count: C:\AB is not inside C:\A, even though the text starts the same.
    EXPECT_FALSE(isSameOrInside("C:\\AB", "C:\\A"));
    // The first path is tested against the second, so the root is not inside C:\A.
    EXPECT_FALSE(isSameOrInside("C:\\", "C:\\A"));
}

TEST(Printable, ControlCharactersBecomeQuestionMarks) {
    // Escape, tab, DEL and newline each become one '?'.
    EXPECT_EQ(printable("a\x1b[31mb\tc\x7F\n"), "a?[31mb?c??");
    EXPECT_EQ(printable(std::string("x\0y", 3)), "x?y");
    // Bytes above 0x7F, such as UTF-8 letters, are kept unchanged.
    EXPECT_EQ(printable("C:\\\xC3\xA9t\xC3\xA9.s2p"), "C:\\\xC3\xA9t\xC3\xA9.s2p");
}

TEST(ProgressLine, BarCountAndTheEndOfThePath) {
    EXPECT_EQ(progressLine(0, 4, "C:\\x", 80), "[....................] 0/4 C:\\x");
    // The bar is 20 cells wide, so 2 of 4 fills 10 of them.
    EXPECT_EQ(progressLine(2, 4, "C:\\x", 80), "[##########..........] 2/4 C:\\x");
    // More steps than counted (files appeared meanwhile) keep the bar full; nothing to count
    // shows it full.
    EXPECT_EQ(progressLine(5, 4, "p", 80), "[####################] 5/4 p");
    EXPECT_EQ(progressLine(0, 0, "p", 80), "[####################] 0/0 p");
    // A long path loses its start, never the end.
    const std::string line = progressLine(1, 2, "C:\\first\\second\\third.s2p", 40);
    // The line is cut to exactly the width given.
    EXPECT_EQ(line.size(), 40u);
    EXPECT_TRUE(line.ends_with("...\\third.s2p")) << line;
    // A narrow terminal gets what fits.
    EXPECT_EQ(progressLine(1, 2, "C:\\x", 10).size(), 10u);
}

TEST(ProgressLine, NeverCutsACharacterInTwo) {
    // "é" is two bytes; a cut that would fall between them moves past the character.
    const std::string line = progressLine(1, 1, "C:\\\xC3\xA9\xC3\xA9\xC3\xA9", 33);
    // Here the plain cut would fall inside a two-byte character, so it moves forward and only the
    // last character is left.
    EXPECT_TRUE(line.ends_with("...\xC3\xA9")) << line;
}

}  // namespace
}  // namespace kelvra::cli
