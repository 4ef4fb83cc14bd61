#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/PcFileSystem.h"

namespace kelvra {
namespace {

struct PatternCase {
    std::string_view pattern;
    std::string_view name;
    bool matches;
};

TEST(MatchesPattern, TableOfCases) {
    const PatternCase cases[] = {
        {"*", "anything.txt", true},
        {"*", "", true},
        {"*.*", "noext", false},
        {"*.*", "a.b", true},
        {"*.s2p", "Trace1.S2P", true},
        {"*.S2P", "trace1.s2p", true},
        {"*.s2p", "trace1.s2p.bak", false},
        {"trace?.s1p", "trace7.s1p", true},
        {"trace?.s1p", "trace.s1p", false},
        {"trace?.s1p", "trace12.s1p", false},
        {"??", "ab", true},
        {"??", "a", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYYcZ", false},
        {"a*b*c", "abc", true},
        {"*ab", "aab", true},
        {"*ab", "abab", true},
        {"*a?c*", "xxabxaxc", true},
        {"exact", "exact", true},
        {"exact", "exactly", false},
        {"exact", "exac", false},
        {"", "", true},
        {"", "x", false},
        {"**", "x", true},
        {"a**", "a", true},
        {"?*", "", false},
        {"\xC4*", "\xE4x", false},  // case is folded for ASCII letters only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
    }
}

TEST(MatchesPattern, ManyStarsOnALongNameFinish) {
    // A backtracking matcher that retries every star combination would never finish this.
    const std::string name(20000, 'a');
    std::string pattern;
    for (int i = 0; i < 200; ++i) {
        pattern += "*a";
    }
    EXPECT_TRUE(matchesPattern(pattern, name));
    EXPECT_FALSE(matchesPattern(pattern + "b", name));
}

}  // namespace
}  // namespace kelvra
