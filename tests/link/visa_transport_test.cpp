/*
 * Tests the VISA transport with ScriptedVisa, which records every call as a text line in calls. It
 * replays scripted results: reads for read data, waits for event waits, and status fields that
 * make the manager, the open, an attribute or a job fail. The fixture ties the link to a manual
 * clock, a test pump and a stop flag, and sets up a VXI-11 link that its destructor destroys. The
 * tests cover opening and configuring a session, resource texts, and failures that must leave
 * nothing open. They also cover the asynchronous read and write jobs, where counts of queued
 * completion events are summed and a time-out or stop terminates the job. A last group checks END
 * switched on around line feeds.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ScriptedVisa.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "link/SocketTransport.h"
#include "link/VisaTransport.h"
#include "support/LinkTestPump.h"

namespace kelvra {
namespace {

using test::ScriptedVisa;
using Wait = ScriptedVisa::Wait;

// Formats a number the way ScriptedVisa writes numbers in its call log, so expected lines can be
// built from values.
std::string hex(std::uint64_t value) {
    return ScriptedVisa::hex(value);
}

class VisaTransportTest : public ::testing::Test {
  protected:
    // Pump and link share the clock and the stop flag, so a clock advance or a stop raised in a
    // pump round is seen by the link's waits.
    VisaTransportTest() {
        pump.clock = &clock;
        pump.stopFlag = &stop;
        attachLink(link, &clock, &pump, &stop);
        attachVisa(link, &visa);
        link.interfaceKind = KindVxi11;
        link.ipAddress = "192.0.2.7";
    }
    // Destroying the link on teardown releases whatever a test left open.
    ~VisaTransportTest() override { destroyLink(link); }

    // The session the script hands out first.
    static constexpr ViSession kSession = 0x201;

    // The four attributes and the event enabling of one configuration of the session.
    static std::vector<std::string> configuration(ViSession session) {
        // Every open, first or repeated, is expected to issue this same sequence for the session,
        // ending with the event enabling.
        const std::string s = hex(session);
        return {"set " + s + " 0x3FFF001A 0xFFFFFFFF", "set " + s + " 0x3FFF0018 0xA",
                "set " + s + " 0x3FFF0038 0x0", "set " + s + " 0x3FFF0016 0x0",
                "enable " + s + " 0x3FFF2009 1 0"};
    }

    // Records the transport's calls; tests read calls and script reads, waits and failing
    // statuses.
    ScriptedVisa visa;
    InstrumentLink link;
    ManualTickClock clock;
    test::LinkTestPump pump;
    bool stop = false;
};

TEST_F(VisaTransportTest, OpenMakesTheManagerAndConfiguresTheSession) {
    // Set beforehand so the test can see that opening the resource manager clears it.
    link.winsockStarted = 1;
    ASSERT_EQ(openLink(link), LinkDone);
    std::vector<std::string> expected = {"openDefaultRM",
                                         "open 0x100 TCPIP::192.0.2.7::INSTR 0 20000"};
    for (const std::string& call : configuration(kSession)) {
        expected.push_back(call);
    }
    EXPECT_EQ(visa.calls, expected);
    EXPECT_EQ(link.connectedKind, KindVxi11);
    EXPECT_EQ(link.visaManagerOpen, 1);
    EXPECT_EQ(link.visaSessionOpen, 1);
    // Opening the resource manager stopped the sockets library.
    EXPECT_EQ(link.winsockStarted, 0);

    closeLink(link);
    // Closing the link closes only the session, 0x201.
    EXPECT_EQ(visa.calls.back(), "close 0x201");
    EXPECT_EQ(link.visaSessionOpen, 0);
    EXPECT_EQ(link.visaManagerOpen, 1);  // the manager stays open between operations
    EXPECT_EQ(link.connectedKind, KindNone);
}

TEST_F(VisaTransportTest, SecondOpenKeepsTheSessionAndConfiguresItAgain) {
    ASSERT_EQ(openLink(link), LinkDone);
    visa.calls.clear();
    // No new manager or session: only the configuration is repeated.
    ASSERT_EQ(openLink(link), LinkDone);
    EXPECT_EQ(visa.calls, configuration(kSession));
}

TEST_F(VisaTransportTest, ChangeFromUsbToVxi11OpensTheNewResource) {
    link.interfaceKind = KindUsb;
    // The product id 0x1AB is written as 0x01AB in the resource text below, padded to four hex
    // digits.
    link.usbVendorId = 0x2A8D;
    link.usbProductId = 0x1AB;
    link.usbSerial = "MY123";
    ASSERT_EQ(openLink(link), LinkDone);
    closeLink(link);
    link.interfaceKind = KindVxi11;
    ASSERT_EQ(openLink(link), LinkDone);
    EXPECT_EQ(visa.callsStartingWith("open "),
              (std::vector<std::string>{"open 0x100 USB0::0x2A8D::0x01AB::MY123::INSTR 0 20000",
                                        "open 0x100 TCPIP::192.0.2.7::INSTR 0 20000"}));
    // One manager serves both resources.
    EXPECT_EQ(visa.callsStartingWith("openDefaultRM").size(), 1u);
    EXPECT_EQ(link.connectedKind, KindVxi11);
}

TEST_F(VisaTransportTest, ResourceTexts) {
    link.interfaceKind = KindUsb;
    // The vendor 0x12345 has five hex digits and is written in full; the product 0xa becomes
    // 0x000A, padded and upper-case.
    link.usbVendorId = 0x12345;
    link.usbProductId = 0xa;
    link.usbSerial = std::string(31, 'S');
    EXPECT_EQ(visaResourceText(link), "USB0::0x12345::0x000A::" + std::string(31, 'S') + "::INSTR");
    link.interfaceKind = 99;  // any other kind is VXI-11
    link.ipAddress = "10.1.2.3";
    EXPECT_EQ(visaResourceText(link), "TCPIP::10.1.2.3::INSTR");
}

TEST_F(VisaTransportTest, FailedOpenKeepsTheDescriptionAndLeavesNothingOpen) {
    // The description is asked of the manager, 0x100, for the failing status, and no attribute is
    // set afterwards.
    visa.openStatus = VI_ERROR_RSRC_NFOUND;
    EXPECT_EQ(openLink(link), LinkFailed);
    EXPECT_EQ(link.statusText, "described 0xBFFF0011");
    EXPECT_EQ(visa.callsStartingWith("statusDesc"),
              std::vector<std::string>{"statusDesc 0x100 0xBFFF0011"});
    EXPECT_EQ(link.visaSessionOpen, 0);
    EXPECT_EQ(link.connectedKind, KindNone);
    EXPECT_TRUE(visa.callsStartingWith("set ").empty());
}

TEST_F(VisaTransportTest, FailedAttributeClosesTheSession) {
    // The attribute sets before the failing one happen, the enable is never reached, and the
    // session is closed again.
    visa.failingAttribute = VI_ATTR_TERMCHAR_EN;
    EXPECT_EQ(openLink(link), LinkFailed);
    EXPECT_EQ(visa.callsStartingWith("set ").size(), 3u);  // stops at the failing one
    EXPECT_TRUE(visa.callsStartingWith("enable").empty());
    EXPECT_EQ(visa.calls.back(), "close 0x201");
    EXPECT_EQ(link.visaSessionOpen, 0);
    EXPECT_EQ(link.connectedKind, KindNone);
}

TEST_F(VisaTransportTest, FailedManagerFailsTheOpen) {
    // When the manager fails, nothing else is called.
    visa.managerStatus = VI_ERROR_SYSTEM_ERROR;
    EXPECT_EQ(openLink(link), LinkFailed);
    EXPECT_EQ(visa.calls, std::vector<std::string>{"openDefaultRM"});
    EXPECT_EQ(link.visaManagerOpen, 0);
    EXPECT_EQ(link.connectedKind, KindNone);
}

TEST_F(VisaTransportTest, StartingTheSocketsLibraryClosesSessionAndManager) {
    ASSERT_EQ(openLink(link), LinkDone);
    // Starting the sockets library closes the session and then the manager, the reverse of the
    // open test where the manager stopped the sockets library.
    EXPECT_EQ(ensureWinsock(link), LinkDone);
    EXPECT_EQ(link.visaSessionOpen, 0);
    EXPECT_EQ(link.visaManagerOpen, 0);
    EXPECT_EQ(visa.callsStartingWith("close "),
              (std::vector<std::string>{"close 0x201", "close 0x100"}));
}

TEST_F(VisaTransportTest, EmptyWriteCallsNothing) {
    ASSERT_EQ(openLink(link), LinkDone);
    visa.calls.clear();
    // An empty write starts no job and touches no event.
    EXPECT_EQ(visaWrite(link, {}), LinkDone);
    EXPECT_TRUE(visa.calls.empty());
}

TEST_F(VisaTransportTest, CountsOfQueuedEventsAreSummed) {
    ASSERT_EQ(openLink(link), LinkDone);
    visa.calls.clear();
    visa.reads = {"abc\ndefgh"};  // the line feed inside does not end the read
    // The time-outs of the sliced wait are not failures; the two completion events carry 4 and 5,
    // summed to 9.
    visa.waits = {Wait{VI_ERROR_TMO}, Wait{VI_SUCCESS_QUEUE_NEMPTY, 4}, Wait{VI_ERROR_TMO},
                  Wait{VI_SUCCESS, 5}};
    std::array<char, 101> buffer{};
    std::uint32_t count = 99;
    EXPECT_EQ(visaRead(link, buffer, count), LinkDone);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(link.visaCount, 9u);
    EXPECT_EQ(std::string(buffer.data()), "abc\ndefgh");
    EXPECT_EQ(visa.waitCalls, 4);
    // Each completion event, 0x9000 and 0x9001, is closed once its count is taken, and the event
    // kind is disabled after the job.
    EXPECT_EQ(visa.calls,
              (std::vector<std::string>{"enable 0x201 0x3FFF2009 1 0", "readAsync 0x201 100",
                                        "wait 0x201 0x3FFF7FFF 10", "close 0x9000", "close 0x9001",
                                        "disable 0x201 0x3FFF2009 1"}));
    // Between the slices the frame's events were served, one a round.
    EXPECT_EQ(pump.rounds, 4);
}

// One way for a wait to end: the time-out in ms (0 for none), the pump round that raises stop (0
// for never), and the visaError expected.
struct EndOfWait {
    const char* name;
    std::uint32_t timeoutMs;
    int stopAtRound;
    std::int16_t expectedError;
};

class VisaWaitEnds : public VisaTransportTest, public ::testing::WithParamInterface<EndOfWait> {};

// Whatever ends the wait, the job is terminated once, count and buffer are cleared, and the event
// is disabled last.
TEST_P(VisaWaitEnds, TerminateTheJobAndFail) {
    const EndOfWait& c = GetParam();
    ASSERT_EQ(openLink(link), LinkDone);
    link.timeoutMs = c.timeoutMs;
    pump.advancePerRoundMs = 10;
    pump.stopAtRound = c.stopAtRound;
    markStart(link);
    visa.reads = {"partial"};
    std::array<char, 17> buffer{};
    std::uint32_t count = 5;
    EXPECT_EQ(visaRead(link, buffer, count), LinkFailed);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer[0], '\0');
    // visaStatus gets the same value for either ending; only visaError tells a time-out from a
    // stop.
    EXPECT_EQ(link.visaStatus, static_cast<std::int16_t>(0x8000));
    EXPECT_EQ(link.visaError, c.expectedError);
    EXPECT_EQ(visa.callsStartingWith("terminate"),
              std::vector<std::string>{"terminate 0x201 0 41"});
    EXPECT_EQ(visa.calls.back(), "disable 0x201 0x3FFF2009 1");
    // waiting is back to 0 after the failed wait.
    EXPECT_EQ(link.waiting, 0);

    // The wait's own status for a time-out or a stop.
    pump.rounds = 0;
    markStart(link);
    // The value passed to waitVisaIo reaches the terminate call as its last field, just as 41 did
    // for the read's job.
    EXPECT_EQ(waitVisaIo(link, 77), kVisaWaitEndedStatus);
    EXPECT_EQ(visa.callsStartingWith("terminate").back(), "terminate 0x201 0 77");
}

INSTANTIATE_TEST_SUITE_P(Cases, VisaWaitEnds,
                         ::testing::Values(EndOfWait{"TimeOut", 100, 0, WaitTimedOut},
                                           EndOfWait{"Stop", 0, 3, WaitAborted},
                                           EndOfWait{"StopBeforeTimeOut", 1000, 2, WaitAborted}),
                         [](const auto& info) { return std::string(info.param.name); });

// Elapsed time equal to timeoutMs is not a time-out; here the job is never terminated and
// visaStatus stays 0.
TEST_F(VisaTransportTest, TimeOutOnlyWhenStrictlyPast) {
    ASSERT_EQ(openLink(link), LinkDone);
    link.timeoutMs = 30;
    pump.advancePerRoundMs = 10;
    markStart(link);
    // Rounds at 0, 10, 20, 30 ms still wait; the event in the fifth slice completes the write.
    visa.waits = {Wait{}, Wait{}, Wait{}, Wait{}, Wait{VI_SUCCESS, 3}};
    EXPECT_EQ(visaWrite(link, "abc"), LinkDone);
    EXPECT_TRUE(visa.callsStartingWith("terminate").empty());
    EXPECT_EQ(link.visaStatus, 0);
}

TEST_F(VisaTransportTest, FailedEventWaitFailsTheTransfer) {
    ASSERT_EQ(openLink(link), LinkDone);
    // A wait error other than a time-out fails the transfer at once, without terminating the job.
    visa.waits = {Wait{VI_ERROR_INV_OBJECT}};
    std::array<char, 8> buffer{};
    std::uint32_t count = 0;
    EXPECT_EQ(visaRead(link, buffer, count), LinkFailed);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(link.visaStatus, 0);
    EXPECT_TRUE(visa.callsStartingWith("terminate").empty());
}

TEST_F(VisaTransportTest, RefusedJobFailsWithoutWaiting) {
    ASSERT_EQ(openLink(link), LinkDone);
    // A refused job still disables the event it had enabled, and no wait is made.
    visa.asyncStatus = VI_ERROR_IO;
    EXPECT_EQ(visaWrite(link, "abc"), LinkFailed);
    EXPECT_EQ(visa.waitCalls, 0);
    EXPECT_EQ(visa.calls.back(), "disable 0x201 0x3FFF2009 1");
}

TEST_F(VisaTransportTest, JobThatFailedIsNoSuccess) {
    ASSERT_EQ(openLink(link), LinkDone);
    // The wait itself succeeds but the job reports a lost connection, and the job's status
    // decides.
    visa.waits = {Wait{VI_SUCCESS, 0, VI_ERROR_CONN_LOST}};
    EXPECT_EQ(visaWrite(link, "*IDN?"), LinkFailed);
}

TEST_F(VisaTransportTest, EventOfAnEarlierJobIsPassedOver) {
    ASSERT_EQ(openLink(link), LinkDone);
    visa.reads = {"fresh"};
    // The completion of a job terminated before comes first; it is closed and not counted.
    visa.waits = {Wait{VI_SUCCESS_QUEUE_NEMPTY, 7, VI_ERROR_ABORT, 3}, Wait{VI_SUCCESS, 5}};
    std::array<char, 6> buffer{};
    std::uint32_t count = 0;
    EXPECT_EQ(visaRead(link, buffer, count), LinkDone);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(visa.callsStartingWith("close 0x9"),
              (std::vector<std::string>{"close 0x9000", "close 0x9001"}));
}

TEST_F(VisaTransportTest, CountBeyondTheBufferIsNotBelieved) {
    ASSERT_EQ(openLink(link), LinkDone);
    // A reported count of 1000 for a 5-byte array is clamped to 4, leaving the last byte for the
    // NUL.
    visa.waits = {Wait{VI_SUCCESS, 1000}};
    std::array<char, 5> buffer{};
    std::uint32_t count = 0;
    EXPECT_EQ(visaRead(link, buffer, count), LinkDone);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buffer[4], '\0');
}

TEST_F(VisaTransportTest, MessagesAssertEndOnlyWithTheirLineFeed) {
    ASSERT_EQ(openLink(link), LinkDone);
    visa.calls.clear();
    // Six waits for six writes with these counts: "DIR?" 4, line feed 1, "WR " 3, "#12" 3, "xy" 2,
    // line feed 1.
    visa.waits = {Wait{VI_SUCCESS, 4}, Wait{VI_SUCCESS, 1}, Wait{VI_SUCCESS, 3},
                  Wait{VI_SUCCESS, 3}, Wait{VI_SUCCESS, 2}, Wait{VI_SUCCESS, 1}};
    EXPECT_EQ(writeCommand(link, 0, "DIR?"), LinkDone);
    EXPECT_EQ(writeCommandWithBlock(link, 0, "WR ", std::string_view("xy"), true, true), LinkDone);
    const std::vector<std::string> writes = {"writeAsync 0x201 DIR?", "writeAsync 0x201 \n",
                                             "writeAsync 0x201 WR ",  "writeAsync 0x201 #12",
                                             "writeAsync 0x201 xy",   "writeAsync 0x201 \n"};
    EXPECT_EQ(visa.callsStartingWith("writeAsync"), writes);
    // END is switched on just around each line feed.
    EXPECT_EQ(visa.callsStartingWith("set "),
              (std::vector<std::string>{"set 0x201 0x3FFF0016 0x1", "set 0x201 0x3FFF0016 0x0",
                                        "set 0x201 0x3FFF0016 0x1", "set 0x201 0x3FFF0016 0x0"}));
    // The line feed's write is expected as the second call after END is switched on.
    const auto firstEnd =
        std::find(visa.calls.begin(), visa.calls.end(), "set 0x201 0x3FFF0016 0x1");
    ASSERT_NE(firstEnd, visa.calls.end());
    EXPECT_EQ(*(firstEnd + 2), "writeAsync 0x201 \n");
}

TEST_F(VisaTransportTest, EndIsSwitchedOffAfterAFailedTerminator) {
    ASSERT_EQ(openLink(link), LinkDone);
    visa.calls.clear();
    // The text write succeeds and the line feed's write fails, yet END must still be switched back
    // off.
    visa.waits = {Wait{VI_SUCCESS, 3}, Wait{VI_ERROR_IO}};
    EXPECT_EQ(writeCommand(link, 0, "ABC"), LinkFailed);
    EXPECT_EQ(visa.callsStartingWith("set ").back(), "set 0x201 0x3FFF0016 0x0");
}

TEST_F(VisaTransportTest, RepliesAndBlocksOverVisa) {
    ASSERT_EQ(openLink(link), LinkDone);
    std::array<char, 33> buffer{};
    std::uint32_t count = 0;

    visa.reads = {"KT7200,1\n"};
    // Nine bytes arrive, and the count of 8 excludes the line feed.
    visa.waits = {Wait{VI_SUCCESS, 9}};
    EXPECT_EQ(readReply(link, 0, buffer, count), LinkDone);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(std::string(buffer.data()), "KT7200,1");

    // A block is read in pieces: mark and count digit, the length digits, then the data with
    // the line feed after it.
    visa.calls.clear();
    // The read sizes follow the header: 2 for the mark and count digit, 1 for the single length
    // digit, then 32 for data and line feed. The 32 is the buffer's 33 minus the NUL, and the
    // length of 5 excludes the line feed.
    visa.reads = {"#1", "5", "ab\ncd\n"};
    visa.waits = {Wait{VI_SUCCESS, 2}, Wait{VI_SUCCESS, 1}, Wait{VI_SUCCESS, 6}};
    std::uint32_t length = 0;
    EXPECT_EQ(readBlock(link, 0, buffer, length), LinkDone);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::string(buffer.data()), "ab\ncd");
    EXPECT_EQ(
        visa.callsStartingWith("readAsync"),
        (std::vector<std::string>{"readAsync 0x201 2", "readAsync 0x201 1", "readAsync 0x201 32"}));
}

}  // namespace
}  // namespace kelvra
