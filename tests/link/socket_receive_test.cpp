/*
 * Tests the socket layer's raw calls sendBytes, receiveLine and receiveBlock on a loopback
 * session. Each case scripts the peer's pieces, then checks socketCount, the buffer and, for
 * blocks, BlockInfo. receiveLine keeps one line without its line feed and NUL-fills the rest of
 * the buffer. receiveBlock strips a '#' header, keeps the data with its line feed, and reports
 * whether a header was seen and the length it announced. The failure tests check what stays in the
 * buffer when the peer closes, a stop is requested, or the time-out ends the wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopbackSession.h"
#include "link/SocketTransport.h"

namespace kelvra {
namespace {

using namespace std::string_literals;
using test::LoopbackSession;

// Takes exactly count bytes, so NULs inside the kept text stay visible to the comparison.
std::string kept(const std::vector<char>& buffer, std::int32_t count) {
    return std::string(buffer.data(), static_cast<std::size_t>(count));
}

TEST(SocketSend, NothingToSendReturnsWithoutWaiting) {
    LoopbackSession s;
    ASSERT_EQ(s.openTo({test::holdStep()}), LinkDone);
    const int rounds = s.pump.rounds;
    // 7 shows an empty send still resets the count; the unchanged round count shows no wait
    // happened.
    s.link.socketCount = 7;
    EXPECT_EQ(sendBytes(s.link, {}), LinkDone);
    EXPECT_EQ(s.link.socketCount, 0);
    EXPECT_EQ(s.pump.rounds, rounds);
    closeLink(s.link);
}

TEST(SocketSend, PeerGoneFailsWithTheCountSoFar) {
    LoopbackSession s;
    ASSERT_EQ(s.openTo({test::closeStep()}), LinkDone);
    // The peer has closed before anything is sent.
    ASSERT_EQ(s.peer->finish(), "");
    // The first send may still be taken by the kernel; a later one meets the closed peer.
    const std::string data(1 << 20, 'x');
    LinkStatus status = LinkDone;
    for (int i = 0; i < 8 && status == LinkDone; ++i) {
        status = sendBytes(s.link, data);
    }
    EXPECT_EQ(status, LinkFailed);
    // The failing send reports fewer bytes than it was given.
    EXPECT_LT(s.link.socketCount, static_cast<std::int32_t>(data.size()));
    EXPECT_FALSE(s.stop);
    closeLink(s.link);
}

// One receiveLine scenario: the peer's pieces, the buffer size including room for the NUL, the
// kept text and the expected socketCount.
struct LineCase {
    const char* name;
    std::vector<std::string> pieces;
    std::size_t capacity;
    std::string text;  // what the buffer holds up to the NUL written for the line feed
    std::int32_t count;
};

TEST(SocketReceiveLine, KeepsOneLineWithoutItsLineFeed) {
    // Capacity 10 with twenty bytes and no line feed keeps 9 characters, dropping the tenth so the
    // NUL fits. Leading NULs are skipped even across a chunk that holds nothing else.
    const LineCase cases[] = {
        {"one line", {"OK\n"}, 64, "OK", 2},
        {"only a line feed", {"\n"}, 64, "", 0},
        {"leading NULs dropped, later ones kept", {"\0\0A\0B\n"s}, 64, "A\0B"s, 3},
        {"a chunk of only NULs leaves the next one first", {"\0\0"s, "\0X\n"s}, 64, "X", 1},
        {"split over pieces", {"ab", "c", "d\n"}, 64, "abcd", 4},
        {"what follows the line feed is dropped", {"one\ntwo\n"}, 64, "one", 3},
        {"capacity reached: the last byte goes", {"abcdefghijklmnopqrst"}, 10, "abcdefghi", 9},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackSession s;
        ASSERT_EQ(s.openTo(test::piecesThen(c.pieces, test::holdStep())), LinkDone);
        // Here the capacity is the whole buffer, its NUL included.
        std::vector<char> buffer(c.capacity, '?');
        EXPECT_EQ(receiveLine(s.link, buffer), LinkDone);
        EXPECT_EQ(s.link.socketCount, c.count);
        EXPECT_EQ(kept(buffer, c.count), c.text);
        // Everything after the text is NUL.
        for (std::size_t i = static_cast<std::size_t>(c.count); i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], '\0') << "at " << i;
        }
        closeLink(s.link);
        EXPECT_EQ(s.finishPeer(), "");
    }
}

TEST(SocketReceiveLine, StopRequestKeepsWhatArrived) {
    LoopbackSession s;
    ASSERT_EQ(s.openTo(test::piecesThen({"part"}, test::holdStep())), LinkDone);
    // Stop is raised four rounds after the open, while the read still waits for the rest of the
    // line.
    s.pump.stopAtRound = s.pump.rounds + 4;
    std::vector<char> buffer(16);
    EXPECT_EQ(receiveLine(s.link, buffer), LinkFailed);
    EXPECT_EQ(s.link.socketWaitStatus, WaitAborted);
    // Four bytes arrived but only three are kept: as in the capacity case, the last byte received
    // gives way.
    EXPECT_EQ(s.link.socketCount, 3);
    EXPECT_EQ(std::string(buffer.data()), "par");
    closeLink(s.link);
}

TEST(SocketReceiveLine, PeerClosingEndsTheReadAtOnce) {
    LoopbackSession s;
    ASSERT_EQ(s.openTo(test::piecesThen({"part"}, test::closeStep())), LinkDone);
    s.link.timeoutMs = 0;  // only the closed connection can end this read
    std::vector<char> buffer(16);
    EXPECT_EQ(receiveLine(s.link, buffer), LinkFailed);
    EXPECT_FALSE(s.stop);
    // 0 means the wait ended neither by time-out nor by stop, but by the close.
    EXPECT_EQ(s.link.socketWaitStatus, 0);
    EXPECT_EQ(s.link.socketCount, 3);
    EXPECT_EQ(std::string(buffer.data()), "par");
    closeLink(s.link);
}

// One receiveBlock scenario: the peer's pieces, the buffer size, the bytes expected within
// socketCount, and the BlockInfo expected.
struct BlockCase {
    const char* name;
    std::vector<std::string> pieces;
    std::size_t capacity;
    std::string kept;  // the first socketCount bytes of the buffer
    bool isBlock;
    std::uint64_t announced;
};

TEST(SocketReceiveBlock, AssemblesBlocksAndPlainLines) {
    // "#21" then "0abcdefghij\n": count digit 2 takes two length digits, 1 and 0, announcing 10.
    // With count digit 9, "#9000000003" takes nine length digits worth 3, so the following 4 is
    // data. Count digit 0 makes no header, so the text stays a plain line. Unlike receiveLine,
    // capacity 4 keeps all four bytes.
    const BlockCase cases[] = {
        {"whole block in one chunk", {"#15abcde\n"}, 64, "abcde\n", true, 5},
        {"chunk ends inside the length digits",
         {"#21", "0abcdefghij\n"},
         64,
         "abcdefghij\n",
         true,
         10},
        {"chunk ends after the count digit",
         {"#2", "10", "abcdefghij\n"},
         64,
         "abcdefghij\n",
         true,
         10},
        {"chunk ends exactly at the end of the data", {"#15abcde", "\n"}, 64, "abcde\n", true, 5},
        {"data arrives in pieces", {"#15", "ab", "cde", "\n"}, 64, "abcde\n", true, 5},
        {"line feeds inside the data", {"#15a\n", "b\nc", "\n"}, 64, "a\nb\nc\n", true, 5},
        {"bytes before the header are dropped",
         {"junk#2", "10abcdefghij\n"},
         64,
         "abcdefghij\n",
         true,
         10},
        {"what follows the line feed is dropped", {"#12ab\nXYZ"}, 64, "ab\n", true, 2},
        {"leading NULs dropped", {"\0\0#13xyz\n"s}, 64, "xyz\n", true, 3},
        {"zero-length block", {"#10\n"}, 64, "\n", true, 0},
        {"zero-length block, header in pieces", {"#1", "0", "\n"}, 64, "\n", true, 0},
        {"zero-length block, line feed later", {"#10", "\n"}, 64, "\n", true, 0},
        {"count digit 0 is a plain line", {"#0text\n"}, 64, "#0text\n", false, 0},
        {"count digit 0 split from its line", {"#", "0text\n"}, 64, "#0text\n", false, 0},
        {"no mark: a plain line", {"ERR 5\n"}, 64, "ERR 5\n", false, 0},
        {"a line feed before the mark ends the line", {"ok\n#15abcde\n"}, 64, "ok\n", false, 0},
        {"capacity cuts the data", {"#18abcdefgh\n"}, 4, "abcd", true, 8},
        {"header announcing more than the buffer",
         {"#9999999999", "0123456789abcdefghij"},
         16,
         "0123456789abcdef",
         true,
         999'999'999},
        {"a tenth length digit is data", {"#9000000003", "4ab", "c\n"}, 64, "4abc\n", true, 3},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackSession s;
        ASSERT_EQ(s.openTo(test::piecesThen(c.pieces, test::holdStep())), LinkDone);
        std::vector<char> buffer(c.capacity, '?');
        BlockInfo info;
        EXPECT_EQ(receiveBlock(s.link, buffer, info), LinkDone);
        // socketCount here is the number of bytes kept, the data's line feed included.
        EXPECT_EQ(kept(buffer, s.link.socketCount), c.kept);
        EXPECT_EQ(info.isBlock, c.isBlock);
        EXPECT_EQ(info.announced, c.announced);
        closeLink(s.link);
        EXPECT_EQ(s.finishPeer(), "");
    }
}

TEST(SocketReceiveBlock, BadStreamsEndWithAStatusAndStayInTheBuffer) {
    // A stream cut inside the header stays as raw text and reports no block; one cut inside the
    // data keeps the data so far and the announced length.
    const BlockCase cases[] = {
        {"closed inside the data", {"#15ab"}, 64, "ab", true, 5},
        {"closed inside the header", {"#41"}, 64, "#41", false, 0},
        {"garbage without a line feed", {"#x#9##1\x01\xff", "#"}, 64, "#x#9##1\x01\xff#", false, 0},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackSession s;
        ASSERT_EQ(s.openTo(test::piecesThen(c.pieces, test::closeStep())), LinkDone);
        s.link.timeoutMs = 0;  // only the closed connection can end these reads
        std::vector<char> buffer(c.capacity, '?');
        BlockInfo info;
        EXPECT_EQ(receiveBlock(s.link, buffer, info), LinkFailed);
        EXPECT_FALSE(s.stop);
        EXPECT_EQ(kept(buffer, s.link.socketCount), c.kept);
        EXPECT_EQ(info.isBlock, c.isBlock);
        EXPECT_EQ(info.announced, c.announced);
        closeLink(s.link);
    }
}

TEST(SocketReceive, TimeOutBeforeAnyByteKeepsNothing) {
    // Both receive kinds run with the same 500 ms limit and 300 ms per pump round.
    for (const bool block : {false, true}) {
        SCOPED_TRACE(block ? "block" : "line");
        LoopbackSession s;
        ASSERT_EQ(s.openTo({test::holdStep()}), LinkDone);
        s.link.timeoutMs = 500;
        s.pump.advancePerRoundMs = 300;
        // The limit counts from this markStart, the same start a preceding command write provides
        // in the message tests.
        markStart(s.link);
        std::vector<char> buffer(16, '?');
        BlockInfo info;
        const LinkStatus status =
            block ? receiveBlock(s.link, buffer, info) : receiveLine(s.link, buffer);
        EXPECT_EQ(status, LinkFailed);
        EXPECT_EQ(s.link.socketWaitStatus, WaitTimedOut);
        EXPECT_EQ(s.link.socketCount, 0);
        EXPECT_FALSE(info.isBlock);
        // Only the line receive is expected to clear its whole buffer to NUL.
        if (!block) {
            EXPECT_EQ(buffer, std::vector<char>(16, '\0'));
        }
        closeLink(s.link);
    }
}

}  // namespace
}  // namespace kelvra
