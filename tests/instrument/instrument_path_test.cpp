/*
 * Checks the instrument path helpers: joining names onto folders with a 259-character limit,
 * search patterns with and without a filter, which entry names isSafeEntryName accepts, and parent
 * folders up to the drive root.
 */
#include <gtest/gtest.h>

#include "instrument/InstrumentPath.h"

namespace kelvra {
namespace {

TEST(InstrumentPath, JoinAndPattern) {
    EXPECT_EQ(joinPath("C:\\", "x.s2p"), "C:\\x.s2p");
    EXPECT_EQ(joinPath("C:\\DATA", "x.s2p"), "C:\\DATA\\x.s2p");
    EXPECT_EQ(searchPattern("C:\\", "*.s2p", true), "C:\\*.s2p");
    EXPECT_EQ(searchPattern("C:\\DATA", "*.s2p", false), "C:\\DATA\\*");
    EXPECT_EQ(searchPattern("C:\\DATA", "", true), "C:\\DATA\\*");
    // 259 characters fit, 260 do not.
    const std::string folder = "C:\\" + std::string(250, 'f');
    EXPECT_TRUE(joinPath(folder, std::string(5, 'n')).has_value());
    EXPECT_FALSE(joinPath(folder, std::string(6, 'n')).has_value());
}

TEST(InstrumentPath, SafeNames) {
    for (const char* good : {"x.s2p", ".hidden", "a b", "LONG NAME.csv"}) {
        EXPECT_TRUE(isSafeEntryName(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "a\\b", "../x", "a/b", "C:x", "a\nb", "a\x7f"}) {
        EXPECT_FALSE(isSafeEntryName(bad)) << bad;
    }
}

TEST(InstrumentPath, ParentFolder) {
    EXPECT_EQ(parentFolder("C:\\a\\b"), "C:\\a");
    EXPECT_EQ(parentFolder("C:\\a"), "C:\\");
    // The drive root has no parent and gives an empty string.
    EXPECT_EQ(parentFolder("C:\\"), "");
}

}  // namespace
}  // namespace kelvra
