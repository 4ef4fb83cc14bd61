/*
 * Drives the message layer (writeCommand, writeCommandWithBlock, readReply, readBytes, readBlock)
 * against a loopback peer that follows a script of steps. In the script, expectStep checks what
 * arrives, piecesThen sends chunks, holdStep keeps the connection open and closeStep drops it.
 * Each test opens through openTo, calls the functions on s.link, and most then expect finishPeer()
 * to report nothing. The tests pin down how commands gain their line feed, how a block header is
 * built, how replies lose their line feed and get cut by capacity, and that every call fails
 * rather than crashes when no transport is bound or connected.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "LoopbackSession.h"
#include "link/MessageIo.h"
#include "link/SocketTransport.h"

namespace kelvra {
namespace {

using test::LoopbackSession;

// Any address serves here: none of the expected bytes in these scripts carry it, so over the
// socket transport it never reaches the wire.
constexpr std::uint16_t kAddress = 17;

// Views only the string's characters, without its terminating NUL, so a block length counts
// exactly the text.
std::span<const char> bytesOf(const std::string& text) {
    return {text.data(), text.size()};
}

TEST(MessageWrite, CommandsGoOutWithTheirLineFeedAndEmptyOnesNotAtAll) {
    LoopbackSession s;
    // The peer expects both commands back to back, so the empty command must add nothing, not even
    // a line feed.
    ASSERT_EQ(s.openTo({test::expectStep("*IDN?\nDIR\n"), test::holdStep()}), LinkDone);
    EXPECT_EQ(writeCommand(s.link, kAddress, ""), LinkDone);
    EXPECT_EQ(writeCommand(s.link, kAddress, "*IDN?"), LinkDone);
    // A text handed over in a larger buffer ends at its NUL.
    EXPECT_EQ(writeCommand(s.link, kAddress, std::string_view("DIR\0junk", 8)), LinkDone);
    // socketCount holds the byte count of the most recent send, so 1 means the text and its line
    // feed leave in separate sends.
    EXPECT_EQ(s.link.socketCount, 1);  // the line feed was the last send
    EXPECT_EQ(s.finishPeer(), "");
    closeLink(s.link);
}

TEST(MessageWrite, BlocksCarryTheirHeaderOnTheWire) {
    const std::string kilo(1000, 'k');
    LoopbackSession s;
    // The header is '#', the number of length digits, then the length: 1 byte gives #11 and 1000
    // bytes give #41000, each followed by the data and a line feed.
    ASSERT_EQ(s.openTo({test::expectStep("DISKWR 'a', #11Z\n"),
                        test::expectStep("DISKWR 'b', #41000" + kilo + "\n"),
                        test::expectStep("rawDATAEND\n"), test::holdStep()}),
              LinkDone);
    const std::string one = "Z";
    EXPECT_EQ(writeCommandWithBlock(s.link, kAddress, "DISKWR 'a', ", bytesOf(one), true, true),
              LinkDone);
    EXPECT_EQ(writeCommandWithBlock(s.link, kAddress, "DISKWR 'b', ", bytesOf(kilo), true, true),
              LinkDone);
    // Without header and terminator only the command and the data go; nothing at all for no data.
    const std::string data = "DATA";
    // If this command went out, the peer's next expected bytes, which start with "raw", would not
    // match.
    EXPECT_EQ(writeCommandWithBlock(s.link, kAddress, "never", {}, true, true), LinkDone);
    // With both flags false, "raw" and "DATA" go out bare and the next command's "END\n" follows
    // directly, giving the expected rawDATAEND\n.
    EXPECT_EQ(writeCommandWithBlock(s.link, kAddress, "raw", bytesOf(data), false, false),
              LinkDone);
    EXPECT_EQ(writeCommand(s.link, kAddress, "END"), LinkDone);
    EXPECT_EQ(s.finishPeer(), "");
    closeLink(s.link);
}

// The header's single count digit allows at most nine length digits, so a length needing ten must
// be refused before anything is sent.
TEST(MessageWrite, BlocksOfTenDigitLengthsAreRefusedUnsent) {
    // Address space only: the pages are never touched unless something sends them.
    const std::size_t length = std::size_t{kMaxBlockLength} + 1;
    void* pages =
        ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    LoopbackSession s;
    ASSERT_EQ(s.openTo({test::expectStep("next\n"), test::holdStep()}), LinkDone);
    const std::span<const char> huge(static_cast<const char*>(pages), length);
    // The peer's first expected bytes are "next\n", so the refusal must leave nothing of the
    // command on the wire.
    EXPECT_EQ(writeCommandWithBlock(s.link, kAddress, "DISKWR 'x', ", huge, true, true),
              LinkFailed);
    // The link stays usable after a refused block.
    EXPECT_EQ(writeCommand(s.link, kAddress, "next"), LinkDone);
    EXPECT_EQ(s.finishPeer(), "");
    closeLink(s.link);
    ::munmap(pages, length);
}

TEST(MessageRead, RepliesComeBackWithoutTheirLineFeed) {
    LoopbackSession s;
    // Three replies arrive as separate pieces and each readReply takes exactly one line.
    ASSERT_EQ(s.openTo(test::piecesThen({"\n", "+0\n", "abcdefgh\n"}, test::holdStep())), LinkDone);
    // 33 bytes give room for 32 characters plus the NUL written after the reply.
    std::vector<char> buffer(33, '?');
    // Starting at 99 shows count is overwritten, not added to.
    std::uint32_t count = 99;
    EXPECT_EQ(readReply(s.link, kAddress, buffer, count), LinkDone);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(std::string(buffer.data()), "");
    EXPECT_EQ(readReply(s.link, kAddress, buffer, count), LinkDone);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(buffer.data()), "+0");
    // Capacity 5: five bytes arrive and the last of them is dropped all the same.
    std::vector<char> small(6, '?');
    // With six bytes the capacity is 5: "abcde" is taken, its last byte dropped, leaving count 4
    // and "abcd" followed by the NUL.
    EXPECT_EQ(readReply(s.link, kAddress, small, count), LinkDone);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(small.data()), "abcd");
    closeLink(s.link);
}

// One block-read scenario: the peer's pieces, the capacity in characters (the buffer gets one more
// for the NUL), the expected data and what BlockInfo should report.
struct BlockReadCase {
    const char* name;
    std::vector<std::string> pieces;
    std::size_t capacity;
    std::string data;
    bool isBlock;
    std::uint64_t announced;
};

TEST(MessageRead, BlockReadsHandBackTheDataAndWhatTheHeaderSaid) {
    // "#15" announces one length digit, 5. A plain error line comes back whole without its line
    // feed and announces 0. "#18" with capacity 4 keeps "abc" while still reporting the 8
    // announced.
    const BlockReadCase cases[] = {
        {"whole block", {"#15abcde\n"}, 64, "abcde", true, 5},
        {"empty block", {"#10\n"}, 64, "", true, 0},
        {"error line", {"-113,\"Undefined header\"\n"}, 64, "-113,\"Undefined header\"", false, 0},
        {"cut block: one byte less than the capacity", {"#18abcdefgh\n"}, 4, "abc", true, 8},
    };
    for (const BlockReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackSession s;
        ASSERT_EQ(s.openTo(test::piecesThen(c.pieces, test::holdStep())), LinkDone);
        std::vector<char> buffer(c.capacity + 1, '?');
        // 12345 must be replaced by the real length on success.
        std::uint32_t length = 12345;
        BlockInfo info;
        EXPECT_EQ(readBlock(s.link, kAddress, buffer, length, info), LinkDone);
        EXPECT_EQ(std::string(buffer.data(), length), c.data);
        // The NUL sits right after the kept data, even when the block was cut.
        EXPECT_EQ(buffer[length], '\0');
        EXPECT_EQ(info.isBlock, c.isBlock);
        EXPECT_EQ(info.announced, c.announced);
        closeLink(s.link);
    }
}

TEST(MessageRead, BlockCutByTheClosedConnectionFails) {
    LoopbackSession s;
    ASSERT_EQ(s.openTo(test::piecesThen({"#15ab"}, test::closeStep())), LinkDone);
    // With no time-out, the failure can only come from the closed connection.
    s.link.timeoutMs = 0;
    std::vector<char> buffer(65);
    std::uint32_t length = 0;
    BlockInfo info;
    EXPECT_EQ(readBlock(s.link, kAddress, buffer, length, info), LinkFailed);
    // The stop flag stays clear: the close, not a stop request, ended the read.
    EXPECT_FALSE(s.stop);
    EXPECT_TRUE(info.isBlock);
    EXPECT_EQ(info.announced, 5u);
    // The header was parsed before the close, so info holds the announced 5 while fewer data bytes
    // arrived.
    EXPECT_LT(length, info.announced);
    closeLink(s.link);
}

TEST(MessageRead, BlockReadRunsOnTheTimerOfTheCommandBeforeIt) {
    LoopbackSession s;
    ASSERT_EQ(s.openTo({test::expectStep("DISKRD 'f'\n"), test::holdStep()}), LinkDone);
    s.link.timeoutMs = 1000;
    EXPECT_EQ(writeCommand(s.link, kAddress, "DISKRD 'f'"), LinkDone);
    // 900 of the 1000 ms limit have passed before readBlock begins; each pump round then adds 200
    // ms.
    s.clock.advance(900);
    s.pump.advancePerRoundMs = 200;
    const int before = s.pump.rounds;
    std::vector<char> buffer(65);
    std::uint32_t length = 0;
    // Elapsed since the command at the checks: 900, then 1100.
    EXPECT_EQ(readBlock(s.link, kAddress, buffer, length), LinkFailed);
    EXPECT_EQ(s.link.socketWaitStatus, WaitTimedOut);
    // Two rounds: the check at 900 ms is under the limit, the one at 1100 ms is past it.
    EXPECT_EQ(s.pump.rounds - before, 2);
    EXPECT_EQ(s.finishPeer(), "");
    closeLink(s.link);
}

// attachVisa is never called on this link, so the VISA kinds have nothing to call through.
TEST(MessageIo, TransportsNotBoundFailWithoutCrashing) {
    for (const InterfaceKind kind : {KindGpib, KindUsb, KindVxi11}) {
        SCOPED_TRACE(kind);
        InstrumentLink link;
        link.interfaceKind = kind;
        const std::string data = "abc";
        std::vector<char> buffer(16);
        std::uint32_t count = 0;
        EXPECT_EQ(writeCommand(link, kAddress, "*IDN?"), LinkFailed);
        EXPECT_EQ(writeCommandWithBlock(link, kAddress, "X", bytesOf(data), true, true),
                  LinkFailed);
        EXPECT_EQ(readReply(link, kAddress, buffer, count), LinkFailed);
        EXPECT_EQ(readBytes(link, kAddress, buffer, count), LinkFailed);
        EXPECT_EQ(readBlock(link, kAddress, buffer, count), LinkFailed);
        // The failed calls leave the link unconnected.
        EXPECT_EQ(link.connectedKind, KindNone);
    }
}

TEST(MessageIo, SocketOperationsWithoutAConnectionFailAtOnce) {
    // openTo is never called, so the session has no socket.
    LoopbackSession s;
    s.link.timeoutMs = 0;
    std::vector<char> buffer(16);
    std::uint32_t count = 0;
    EXPECT_EQ(writeCommand(s.link, kAddress, "*IDN?"), LinkFailed);
    EXPECT_EQ(readReply(s.link, kAddress, buffer, count), LinkFailed);
    EXPECT_EQ(readBlock(s.link, kAddress, buffer, count), LinkFailed);
    // WaitFailed and zero pump rounds show each call failed before any wait started.
    EXPECT_EQ(s.link.socketWaitStatus, WaitFailed);
    EXPECT_EQ(s.pump.rounds, 0);
}

}  // namespace
}  // namespace kelvra
