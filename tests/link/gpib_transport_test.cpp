/*
 * Checks the GPIB transport through InstrumentLink. openLink finds and configures the board and
 * closeLink forgets or takes offline its descriptor. addressForWrite and addressForRead send
 * command bytes before each transfer. waitGpib judges a finished asynchronous transfer by its
 * count and error code, and the message functions split commands, replies and blocks into
 * addressed pieces. Each test binds the link's driver to the scripted fake and attaches a
 * LinkTestPump that moves a ManualTickClock on per wait round and can raise the stop flag at a
 * chosen round. Assertions compare the fake's recorded calls, each a name, its numeric arguments
 * and any bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeGpibLibrary.h"
#include "link/GpibTransport.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "support/LinkTestPump.h"

namespace kelvra {
namespace {

using test::FakeGpibCall;
using test::FakeGpibControl;
using test::FakeGpibLibrary;
using test::fakeGpibPath;

// A link on GPIB whose driver is the scripted fake, with a manual clock moved on 10 ms per wait
// round.
class GpibTransportTest : public ::testing::Test {
  protected:
    GpibTransportTest() : fake_(fakeGpibPath("fake_gpib_full")) {
        // fake_ is declared before link, so the fake exists before the driver is pointed at the
        // same path.
        link.gpib.useLibrary(fakeGpibPath("fake_gpib_full"));
        link.interfaceKind = KindGpib;
        // With nothing pending, addressing sends no HS488 configuration bytes unless a test asks
        // for them.
        link.hs488Pending = 0;
        link.timeoutMs = 1000;
        pump.clock = &clock;
        pump.advancePerRoundMs = 10;
        pump.stopFlag = &stop;
        // Every wait round then runs through the pump, reads this clock and checks this stop flag.
        attachLink(link, &clock, &pump, &stop);
    }

    FakeGpibControl& fake() { return fake_.control(); }

    // Opens the board and forgets what that took.
    void open() {
        // An ASSERT in a helper returns only from the helper, so a failed open does not end the
        // calling test.
        ASSERT_EQ(openLink(link), LinkDone);
        fake().calls.clear();
    }

    // The bytes of each ibcmda call, in the order they were sent.
    std::vector<std::string> commandBytes() {
        std::vector<std::string> sent;
        for (const FakeGpibCall& call : fake().callsNamed("ibcmda")) {
            sent.push_back(call.bytes);
        }
        return sent;
    }

    std::vector<std::string> callNames() {
        std::vector<std::string> names;
        for (const FakeGpibCall& call : fake().calls) {
            names.push_back(call.name);
        }
        return names;
    }

    FakeGpibLibrary fake_;
    InstrumentLink link;
    ManualTickClock clock;
    test::LinkTestPump pump;
    bool stop = false;
};

TEST_F(GpibTransportTest, OpenFindsAndConfiguresTheBoardOnceAndCloseForgetsDescriptorZero) {
    // Board 2 is looked up by the name "GPIB2", as the first expected call shows.
    link.gpibBoard = 2;
    ASSERT_EQ(openLink(link), LinkDone);
    EXPECT_EQ(link.connectedKind, KindGpib);
    EXPECT_EQ(link.gpibDescriptor, 0);
    const std::vector<FakeGpibCall> expected = {
        {"ibfindA", {}, "GPIB2"},     {"ibpad", {0, 0}, ""}, {"ibsad", {0, 0}, ""},
        {"ibtmo", {0, 0}, ""},        {"ibeos", {0, 0}, ""}, {"ibeot", {0, 0}, ""},
        {"ibconfig", {0, 17, 1}, ""}, {"ibrsc", {0, 1}, ""}, {"ibsic", {0}, ""},
        {"ibconfig", {0, 7, 0}, ""},  {"ibsre", {0, 1}, ""}, {"ibconfig", {0, 9, 1}, ""},
        {"ibdma", {0, 1}, ""},
    };
    // ibsic runs once in the middle of the sequence, after ibrsc and before the second ibconfig.
    EXPECT_EQ(fake().calls, expected);

    fake().calls.clear();
    EXPECT_EQ(openLink(link), LinkDone);  // already connected: the board is not touched
    EXPECT_TRUE(fake().calls.empty());

    closeLink(link);  // descriptor 0 is forgotten, not taken offline
    EXPECT_TRUE(fake().calls.empty());
    EXPECT_EQ(link.gpibDescriptor, -1);
    EXPECT_EQ(link.connectedKind, KindNone);
    ASSERT_EQ(openLink(link), LinkDone);  // so the next open finds and configures it again
    EXPECT_EQ(fake().calls, expected);
}

TEST_F(GpibTransportTest, CloseTakesADescriptorAboveZeroOffline) {
    fake().findResult = 5;
    open();
    closeLink(link);
    // A nonzero descriptor (5 here) gets ibonl with 0 and is reset to -1.
    EXPECT_EQ(fake().calls, (std::vector<FakeGpibCall>{{"ibonl", {5, 0}, ""}}));
    EXPECT_EQ(link.gpibDescriptor, -1);
}

TEST_F(GpibTransportTest, BoardNotFoundFailsTheOpenAtOnce) {
    fake().findResult = -1;
    EXPECT_EQ(openLink(link), LinkFailed);
    EXPECT_EQ(link.connectedKind, KindNone);
    // Without a descriptor nothing else runs, not even the interface clear.
    EXPECT_EQ(callNames(), std::vector<std::string>{"ibfindA"});
}

TEST_F(GpibTransportTest, AConfigurationStepReportingErrorEndsTheOpenWithInterfaceClear) {
    for (const char* step : {"ibpad", "ibtmo", "ibeot", "ibrsc", "ibsre"}) {
        SCOPED_TRACE(step);
        fake().calls.clear();
        fake().failEntry = step;
        // Each round starts with no descriptor, so openLink runs the whole sequence again from
        // ibfindA.
        link.gpibDescriptor = -1;
        link.statusText.clear();
        EXPECT_EQ(openLink(link), LinkFailed);
        EXPECT_EQ(link.connectedKind, KindNone);
        EXPECT_EQ(link.statusText, "8100");  // ERR and CMPL, in lower-case hexadecimal
        const std::vector<std::string> names = callNames();
        ASSERT_GE(names.size(), 2u);
        // The failing step is followed only by ibsic, so no later configuration step runs after an
        // error.
        EXPECT_EQ(names[names.size() - 2], step);
        EXPECT_EQ(names.back(), "ibsic");
    }
    // Interrupts and DMA are not checked: a board without DMA still opens.
    fake().failEntry = "ibdma";
    link.gpibDescriptor = -1;
    EXPECT_EQ(openLink(link), LinkDone);
}

TEST_F(GpibTransportTest, AddressingSendsHs488OnceWhenPendingAndNeverWhenOff) {
    open();
    link.hs488Index = 3;
    link.hs488Pending = 1;
    // The pending configuration goes out with the first addressing, and hs488Pending is cleared so
    // it goes only once.
    ASSERT_EQ(addressForWrite(link, 6), LinkDone);
    EXPECT_EQ(link.hs488Pending, 0);
    ASSERT_EQ(addressForWrite(link, 6), LinkDone);
    ASSERT_EQ(addressForRead(link, 6), LinkDone);
    link.hs488Index = 5;  // the dialog changed the cable length
    link.hs488Pending = 1;
    ASSERT_EQ(addressForRead(link, 30), LinkDone);
    ASSERT_EQ(addressForRead(link, 30), LinkDone);
    EXPECT_EQ(commandBytes(), (std::vector<std::string>{
                                  "\x3F\x5F\x1F\x63\x26\x40",  // UNL UNT CFE CFG3 LISTEN6 TALK0
                                  "\x3F\x5F\x26\x40",          // UNL UNT LISTEN6 TALK0
                                  "\x3F\x5F\x46\x20",          // UNL UNT TALK6 LISTEN0
                                  "\x3F\x5F\x1F\x65\x5E\x20",  // ... CFG5 TALK30 LISTEN0
                                  "\x3F\x5F\x5E\x20",
                              }));

    // HS488 off from the start: the configuration bytes never go.
    fake().calls.clear();
    link.hs488Index = 0;
    link.hs488Pending = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(addressForWrite(link, 6), LinkDone);
    }
    for (const std::string& bytes : commandBytes()) {
        EXPECT_EQ(bytes, "\x3F\x5F\x26\x40");
    }

    // Other interfaces are not addressed.
    fake().calls.clear();
    link.interfaceKind = KindTcpip;
    // Addressing succeeds at once on a TCP/IP link without calling the driver.
    EXPECT_EQ(addressForWrite(link, 6), LinkDone);
    EXPECT_EQ(addressForRead(link, 6), LinkDone);
    EXPECT_TRUE(fake().calls.empty());
}

TEST_F(GpibTransportTest, CompletedTransfersAreJudgedByTheirCountsAndCodes) {
    struct Case {
        const char* name;
        // The count handed to waitGpib; 0 stands for a read, whose count is not judged.
        std::int32_t expected;  // of waitGpib
        long shortBy;
        int completeError;
        LinkStatus status;
        std::int32_t iberr;
        bool cleared;  // statusText set and interface clear sent
    };
    // For "short write", 4 bytes go with shortBy 1, so 3 arrive against 4 expected and
    // WaitShortTransfer is reported. With shortBy 4 nothing arrives, but the driver's own error is
    // kept instead. In the read case, a driver error clears the interface without failing the
    // transfer.
    const Case cases[] = {
        {"whole write", 4, 0, 0, LinkDone, 0, false},
        {"short write", 4, 1, 0, LinkFailed, WaitShortTransfer, true},
        {"short write, driver's reason kept", 4, 4, gpib::kErrorNoListeners, LinkFailed,
         gpib::kErrorNoListeners, true},
        {"terminator with no listener", 1, 0, gpib::kErrorNoListeners, LinkFailed,
         gpib::kErrorNoListeners, true},
        {"terminator", 1, 0, 0, LinkDone, 0, false},
        {"read with a driver error", 0, 0, gpib::kErrorAborted, LinkDone, gpib::kErrorAborted,
         true},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake().calls.clear();
        fake().shortBy = c.shortBy;
        fake().completeError = c.completeError;
        // The transfer completes only on the third poll, so waitGpib has to loop.
        fake().pollsBeforeComplete = 2;
        link.statusText.clear();
        // A read case still starts a 4-byte transfer, so the fake has a job to complete.
        link.gpib.ibwrta(link.gpibDescriptor, "abcd", c.expected == 0 ? 4 : c.expected);
        EXPECT_EQ(waitGpib(link, c.expected), c.status);
        EXPECT_EQ(link.gpib.iberr, c.iberr);
        EXPECT_EQ((link.gpib.ibsta & gpib::kStatusErr) != 0, c.status == LinkFailed || c.cleared);
        EXPECT_EQ(link.statusText.empty(), !c.cleared);
        EXPECT_EQ(fake().callsNamed("ibsic").size(), c.cleared ? 1u : 0u);
        // ibstop is never sent for a transfer that completed; it appears only when the wait itself
        // ends it.
        EXPECT_TRUE(fake().callsNamed("ibstop").empty());
        EXPECT_EQ(link.waiting, 0);
    }
}

TEST_F(GpibTransportTest, TimeOutAndStopEndTheTransferAndClearTheInterface) {
    struct Case {
        const char* name;
        int stopAtRound;
        WaitOutcome outcome;
    };
    for (const Case& c : {Case{"time-out", 0, WaitTimedOut}, Case{"stop", 3, WaitAborted}}) {
        SCOPED_TRACE(c.name);
        // open() clears the recorded calls, and closeLink at the end of each round only forgets
        // descriptor 0, so every round configures afresh.
        open();
        fake().neverComplete = true;
        pump.rounds = 0;
        pump.stopAtRound = c.stopAtRound;
        link.timeoutMs = 100;
        link.statusText.clear();
        // The time-out is measured from this point.
        markStart(link);
        link.gpib.ibwrta(link.gpibDescriptor, "data", 4);
        EXPECT_EQ(waitGpib(link, 4), LinkFailed);
        // On a time-out or stop, iberr holds the wait's outcome rather than a driver code.
        EXPECT_EQ(link.gpib.iberr, c.outcome);
        EXPECT_NE(link.gpib.ibsta & gpib::kStatusErr, 0);
        EXPECT_EQ(link.statusText, "8100");  // the stop's status with ERR added
        // The transfer is stopped before the interface is cleared.
        EXPECT_EQ(callNames(), (std::vector<std::string>{"ibwrta", "ibstop", "ibsic"}));
        // The round after the stop flag was raised sees it; the time-out is seen by the first
        // round that finds more than 100 ms passed (110 ms after 11 rounds), the twelfth.
        EXPECT_EQ(pump.rounds, c.stopAtRound != 0 ? c.stopAtRound + 1 : 12);
        EXPECT_EQ(link.waiting, 0);
        closeLink(link);
        fake().neverComplete = false;
    }
}

TEST_F(GpibTransportTest, APollTheDriverRefusesEndsTheWaitAtOnce) {
    open();
    link.timeoutMs = 0;  // only the refusal can end this wait
    fake().waitError = gpib::kErrorDriver;
    link.gpib.ibwrta(link.gpibDescriptor, "data", 4);
    EXPECT_EQ(waitGpib(link, 4), LinkFailed);
    // The refusal ends the wait in the first round.
    EXPECT_EQ(pump.rounds, 1);
    EXPECT_EQ(link.gpib.iberr, gpib::kErrorDriver);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"ibwrta", "ibstop", "ibsic"}));
}

TEST_F(GpibTransportTest, WithoutADriverMessagesFailAtOnce) {
    // Nothing exists at this path, so the driver cannot load and the fake is never called.
    link.gpib.useLibrary(fakeGpibPath("no_such_driver"));
    // With a zero time-out a wait can end only by completion or refusal, so none of the failures
    // below is a time-out.
    link.timeoutMs = 0;
    std::vector<char> buffer(16);
    std::uint32_t count = 0;
    EXPECT_EQ(openLink(link), LinkFailed);
    EXPECT_EQ(writeCommand(link, 6, "*IDN?"), LinkFailed);
    EXPECT_EQ(readReply(link, 6, buffer, count), LinkFailed);
    EXPECT_EQ(link.connectedKind, KindNone);
    EXPECT_TRUE(fake().calls.empty());
}

TEST_F(GpibTransportTest, MessagesAreAddressedPiecesWithEndOnlyOnTheTerminator) {
    open();
    const std::string data = "12\n45";
    // The command goes with END off (ibeot 0). The block header "#15" is '#', one length digit and
    // the length 5. After the 5 data bytes, END is switched on only for the closing line feed.
    ASSERT_EQ(writeCommandWithBlock(link, 6, "DISKWR 'C:\\A.BIN', ", data, true, true), LinkDone);
    const std::vector<FakeGpibCall> expected = {
        {"ibcmda", {0, 4}, "\x3F\x5F\x26\x40"},
        {"ibeot", {0, 0}, ""},
        {"ibwrta", {0, 19}, "DISKWR 'C:\\A.BIN', "},
        {"ibeot", {0, 0}, ""},
        {"ibwrta", {0, 3}, "#15"},
        {"ibwrta", {0, 5}, data},
        {"ibeot", {0, 1}, ""},
        {"ibwrta", {0, 1}, "\n"},
    };
    EXPECT_EQ(fake().calls, expected);

    // An empty command sends nothing, not even the addressing.
    fake().calls.clear();
    EXPECT_EQ(writeCommand(link, 6, ""), LinkDone);
    EXPECT_TRUE(fake().calls.empty());
}

TEST_F(GpibTransportTest, RepliesAndBlocksAreReadInAddressedPieces) {
    open();
    fake().replies = {"KT7200,SN1\n", "\n"};
    // Filled with 0x7F so the test can see where the reply's NUL is written.
    std::vector<char> buffer(65, '\x7F');
    std::uint32_t count = 99;
    // The line feed is dropped and a NUL written: 11 bytes read, count 10.
    ASSERT_EQ(readReply(link, 6, buffer, count), LinkDone);
    EXPECT_EQ(count, 10u);
    EXPECT_STREQ(buffer.data(), "KT7200,SN1");
    ASSERT_EQ(readReply(link, 6, buffer, count), LinkDone);  // only the line feed
    EXPECT_EQ(count, 0u);
    EXPECT_STREQ(buffer.data(), "");
    // ibrda is asked for 64 bytes, one less than the buffer, leaving room for the NUL.
    EXPECT_EQ(fake().callsNamed("ibrda")[0].args, (std::vector<long>{0, 64}));

    // A block: mark and count digit, the length digits, then the data and its line feed, each
    // piece read after addressing the instrument as talker again.
    fake().calls.clear();
    fake().replies = {"#15hello\n"};
    std::uint32_t length = 0;
    ASSERT_EQ(readBlock(link, 6, buffer, length), LinkDone);
    // The length comes from the header's single digit 5, which counts the data without its line
    // feed.
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(buffer.data(), "hello");
    EXPECT_EQ(callNames(),
              (std::vector<std::string>{"ibcmda", "ibrda", "ibcmda", "ibrda", "ibcmda", "ibrda"}));
    EXPECT_EQ(commandBytes(), std::vector<std::string>(3, "\x3F\x5F\x46\x20"));
}

TEST_F(GpibTransportTest, AReadThatTheDriverEndsWithAnErrorKeepsItsCount) {
    open();
    fake().replies = {"partial"};
    fake().completeError = gpib::kErrorAborted;
    std::vector<char> buffer(33);
    std::uint32_t count = 0;
    // The driver's error does not fail the read: the 7 bytes are kept and the interface is cleared
    // once.
    EXPECT_EQ(readBytes(link, 6, buffer, count), LinkDone);
    EXPECT_EQ(count, 7u);
    EXPECT_STREQ(buffer.data(), "partial");
    EXPECT_EQ(link.statusText, "8100");
    EXPECT_EQ(fake().callsNamed("ibsic").size(), 1u);
}

}  // namespace
}  // namespace kelvra
