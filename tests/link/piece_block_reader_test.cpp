/*
 * Tests readBlockInPieces, which assembles a reply through a PieceReader callback, against
 * ReplyStream, a scripted reply that hands out at most the requested size per read. Each case
 * gives the reply, the capacity (the buffer holds one more byte for the NUL), and the expected
 * status, data and BlockInfo. Together the cases cover real blocks, plain replies, malformed
 * headers and cuts at small capacities, plus a buffer with no room at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/PieceBlockReader.h"

namespace kelvra {
namespace {

// An instrument reply read piece by piece: each read gets what is left of the message, up to
// its maximum; a read after the end finds nothing and ends by the time-out.
struct ReplyStream {
    std::string reply;
    std::size_t position = 0;
    int reads = 0;

    LinkStatus read(std::span<char> into, std::uint32_t& count) {
        ++reads;
        // The last byte of each span is kept for the NUL, so a span of n+1 bytes reads up to n
        // characters.
        const std::size_t maximum = into.size() - 1;
        // Past the end there is nothing left to give; LinkFailed plays the part of a real read's
        // time-out.
        if (position == reply.size()) {
            count = 0;
            into[0] = '\0';
            return LinkFailed;
        }
        const std::size_t n = std::min(maximum, reply.size() - position);
        std::copy_n(reply.begin() + static_cast<std::ptrdiff_t>(position), n, into.begin());
        into[n] = '\0';
        position += n;
        count = static_cast<std::uint32_t>(n);
        return LinkDone;
    }
};

// One scenario for readBlockInPieces: the whole reply, the capacity in characters, and the status,
// data and BlockInfo expected.
struct PieceCase {
    const char* name;
    std::string reply;
    std::size_t capacity;
    LinkStatus status;
    std::string data;
    bool isBlock;
    std::uint64_t announced;
};

TEST(PieceBlockReader, ReadsHeaderAndDataInPieces) {
    // "OK" fails because the reader asks for more after two bytes and the stream is empty, while
    // "X" ends at once. "#0abc\n" and "#xabc\n" are consumed yet give no data. "#15ab\n" keeps its
    // line feed as data, since only 3 of the 5 announced bytes arrive.
    const PieceCase cases[] = {
        {"block", "#15abcde\n", 64, LinkDone, "abcde", true, 5},
        {"empty block", "#10\n", 64, LinkDone, "", true, 0},
        {"line feed inside the data", "#13a\nb\n", 64, LinkDone, "a\nb", true, 3},
        {"one-byte reply", "X", 64, LinkDone, "X", false, 0},
        {"longer reply that is not a block", "ERR text\n", 64, LinkDone, "ERR text\n", false, 0},
        {"two-byte reply waits for more and times out", "OK", 64, LinkFailed, "OK", false, 0},
        {"count digit 0: read and dropped", "#0abc\n", 64, LinkDone, "", false, 0},
        {"non-digit count: read and dropped", "#xabc\n", 64, LinkDone, "", false, 0},
        {"ended inside the length digits", "#312", 64, LinkDone, "#312", false, 0},
        {"fewer data bytes than announced", "#15ab\n", 64, LinkDone, "ab\n", true, 5},
        {"block cut at the capacity", "#18abcdefgh\n", 4, LinkDone, "abcd", true, 8},
        {"reply cut at a capacity of one", "ABCD\n", 1, LinkDone, "A", false, 0},
        {"short header cut at a capacity of two", "#91234", 2, LinkDone, "#9", false, 0},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyStream stream{c.reply};
        // Every read the reader makes goes through this lambda to the case's own stream.
        const PieceReader reader = [&stream](std::span<char> into, std::uint32_t& count) {
            return stream.read(into, count);
        };
        std::vector<char> buffer(c.capacity + 1, '?');
        // 999 must be replaced even on failure, since the data check below runs for every status.
        std::uint32_t length = 999;
        BlockInfo info;
        EXPECT_EQ(readBlockInPieces(reader, buffer, length, info), c.status);
        EXPECT_EQ(std::string(buffer.data(), length), c.data);
        // The NUL after the data is only expected when the read succeeded.
        if (c.status == LinkDone) {
            EXPECT_EQ(buffer[length], '\0');
        }
        EXPECT_EQ(info.isBlock, c.isBlock);
        EXPECT_EQ(info.announced, c.announced);
    }
}

// A one-byte buffer leaves no room beyond the NUL, so readBlockInPieces returns done without a
// single read.
TEST(PieceBlockReader, NoCapacityReadsNothing) {
    ReplyStream stream{"#15abcde\n"};
    const PieceReader reader = [&stream](std::span<char> into, std::uint32_t& count) {
        return stream.read(into, count);
    };
    std::vector<char> buffer(1, '?');
    std::uint32_t length = 7;
    BlockInfo info;
    EXPECT_EQ(readBlockInPieces(reader, buffer, length, info), LinkDone);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(stream.reads, 0);
}

}  // namespace
}  // namespace kelvra
