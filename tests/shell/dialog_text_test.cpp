/*
 * Checks the UTF-8 text helpers: blank detection, character counting, and cuts by character or
 * byte count that never split a multi-byte character.
 */
#include <gtest/gtest.h>

#include "shell/DialogText.h"

namespace kelvra {
namespace {

TEST(DialogText, IsBlankText) {
    struct Case {
        const char* text;
        bool blank;
    };
    // From the cases, spaces, tab, CR, LF and DEL count as blank, but a two-byte character does
    // not.
    const Case cases[] = {
        {"", true},     {"   ", true},  {" a ", false},      {"\t\r\n", true},
        {"  .", false}, {"\x7F", true}, {"\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isBlankText(c.text), c.blank) << "'" << c.text << "'";
    }
}

TEST(DialogText, CutsKeepWholeCharacters) {
    const std::string_view mixed =
        "a\xC3\xA9"
        "b\xE2\x82\xAC";  // a, e-acute, b, euro sign
    EXPECT_EQ(utf8Length(mixed), 4u);
    EXPECT_EQ(cutToChars(mixed, 2), "a\xC3\xA9");
    EXPECT_EQ(cutToChars(mixed, 9), mixed);
    EXPECT_EQ(cutToChars(mixed, 0), "");
    // The text is 7 bytes: 1, 2, 1 and 3. A 2-byte limit falls inside the e-acute, so the cut
    // backs off to 1 byte; 6 bytes stop before the three-byte euro sign.
    EXPECT_EQ(cutToBytes(mixed, 2), "a");  // the e-acute would be split
    EXPECT_EQ(cutToBytes(mixed, 6),
              "a\xC3\xA9"
              "b");
    EXPECT_EQ(cutToBytes(mixed, 7), mixed);
}

}  // namespace
}  // namespace kelvra
