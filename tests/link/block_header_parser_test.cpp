/*
 * Drives BlockHeaderParser one character at a time through the text after "#" and checks the
 * result of the last character fed. It also checks that reset restarts the parser after any
 * outcome, and that formatBlockHeader writes the shortest digit count.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/BlockHeaderParser.h"

namespace kelvra {
namespace {

using Feed = BlockHeaderParser::Feed;

// One header to parse; `length` is checked only when the result is Complete.
struct ParseCase {
    std::string afterMark;  // the characters after "#"
    Feed last;              // result of the last character
    std::uint32_t length;   // length() when Complete
};

TEST(BlockHeaderParser, FeedsOneCharacterAtATime) {
    const ParseCase cases[] = {
        {"15", Feed::Complete, 5},
        {"10", Feed::Complete, 0},  // an empty block is a block
        {"41000", Feed::Complete, 1000},
        {"9999999999", Feed::Complete, 999'999'999},  // the tenth digit is never read
        {"0", Feed::Invalid, 0},                      // the indefinite form
        {"x", Feed::Invalid, 0},
        {"3", Feed::NeedMore, 0},
        {"312", Feed::NeedMore, 0},
        {"31a", Feed::Invalid, 0},
        {"2\n", Feed::Invalid, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE("#" + c.afterMark);
        BlockHeaderParser parser;
        // Each case starts from reset, as the second test requires after any result.
        parser.reset();
        Feed result = Feed::NeedMore;
        for (const char ch : c.afterMark) {
            result = parser.feed(ch);
            // Feeding stops at the first result that is not NeedMore. In "9999999999" the first 9
            // announces nine length digits, so Complete arrives before the tenth character; "31a"
            // turns Invalid at 'a'.
            if (result != Feed::NeedMore) {
                break;
            }
        }
        EXPECT_EQ(result, c.last);
        if (result == Feed::Complete) {
            EXPECT_EQ(parser.length(), c.length);
        }
    }
}

TEST(BlockHeaderParser, ResetStartsAfreshAfterAnyResult) {
    BlockHeaderParser parser;
    parser.reset();
    ASSERT_EQ(parser.feed('1'), Feed::NeedMore);
    ASSERT_EQ(parser.feed('7'), Feed::Complete);
    // A finished header takes nothing more until reset.
    EXPECT_EQ(parser.feed('5'), Feed::Invalid);
    parser.reset();
    ASSERT_EQ(parser.feed('2'), Feed::NeedMore);
    ASSERT_EQ(parser.feed('4'), Feed::NeedMore);
    // "#242": the count 2 is followed by the digits 4 and 2, giving length 42.
    ASSERT_EQ(parser.feed('2'), Feed::Complete);
    EXPECT_EQ(parser.length(), 42u);
}

TEST(BlockHeaderParser, FormatsHeaderWithoutLeadingZeros) {
    EXPECT_EQ(formatBlockHeader(1), "#11");
    EXPECT_EQ(formatBlockHeader(1000), "#41000");
    EXPECT_EQ(formatBlockHeader(1234), "#41234");
    // The longest length fits in nine digits, so its header uses the largest digit count, 9.
    EXPECT_EQ(formatBlockHeader(kMaxBlockLength), "#9999999999");
}

}  // namespace
}  // namespace kelvra
