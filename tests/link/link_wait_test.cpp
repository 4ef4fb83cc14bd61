/*
 * Checks runLinkWait, the shared loop that runs a poll once per pump round and keeps link.waiting
 * at 1 while it runs. It ends when the poll completes or fails, when more time than timeoutMs has
 * passed since markStart, or when the stop flag is raised during the wait. Further tests cover
 * elapsedMs across the wrap of the 32-bit tick counter and pauseOnLinkClock. The fixture attaches
 * a ManualTickClock, a pump that moves it on per round and can raise the stop flag at a chosen
 * round, and that flag.
 */
#include <gtest/gtest.h>

#include "link/InstrumentLink.h"
#include "link/LinkLifecycle.h"
#include "link/LinkWait.h"
#include "support/LinkTestPump.h"

namespace kelvra {
namespace {

// Drives the shared wait with a poll that completes (or fails) on a chosen round.
class LinkWaitTest : public ::testing::Test {
  protected:
    LinkWaitTest() {
        pump.clock = &clock;
        pump.stopFlag = &stop;
        attachLink(link, &clock, &pump, &stop);
    }

    // The poll stays pending until round decisiveRound, then returns decision. waitingSeen stays
    // true only if every poll found link.waiting at 1.
    WaitOutcome waitUntilRound(int decisiveRound, PollStep decision = PollStep::Complete) {
        polls = 0;
        return runLinkWait(link, [&] {
            ++polls;
            waitingSeen = waitingSeen && link.waiting == 1;
            return polls == decisiveRound ? decision : PollStep::Pending;
        });
    }

    InstrumentLink link;
    ManualTickClock clock;
    test::LinkTestPump pump;
    bool stop = false;
    int polls = 0;
    bool waitingSeen = true;
};

TEST_F(LinkWaitTest, OneFrameEventPerRoundIncludingTheLast) {
    EXPECT_EQ(waitUntilRound(3), WaitCompleted);
    EXPECT_EQ(polls, 3);
    // One pump round per poll, the completing round included.
    EXPECT_EQ(pump.rounds, 3);
    EXPECT_TRUE(waitingSeen);
    EXPECT_EQ(link.waiting, 0);
}

TEST_F(LinkWaitTest, FailedPollDecidesAtOnce) {
    EXPECT_EQ(waitUntilRound(2, PollStep::Failed), WaitFailed);
    EXPECT_EQ(pump.rounds, 2);
}

TEST_F(LinkWaitTest, TimesOutOnlyWhenElapsedIsStrictlyGreater) {
    link.timeoutMs = 100;
    markStart(link);
    pump.advancePerRoundMs = 50;
    // Elapsed at the checks: 0, 50, 100 (not yet), 150.
    EXPECT_EQ(waitUntilRound(1000), WaitTimedOut);
    // The fourth check, at 150 ms, is the first with elapsed above 100.
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(pump.rounds, 4);
}

TEST_F(LinkWaitTest, ZeroTimeoutWaitsForCompletionWhateverTheClock) {
    link.timeoutMs = 0;
    markStart(link);
    // Each round jumps a million milliseconds, yet a zero time-out never ends the wait.
    pump.advancePerRoundMs = 1'000'000;
    EXPECT_EQ(waitUntilRound(50), WaitCompleted);
}

TEST_F(LinkWaitTest, TimeOutIsRightAcrossTheWrapOfTheCounter) {
    clock.set(0xFFFF'FE00u);
    link.timeoutMs = 1000;
    markStart(link);
    pump.advancePerRoundMs = 600;
    // Elapsed at the checks: 0, 600, 1200 (the counter wrapped before the third).
    EXPECT_EQ(waitUntilRound(1000), WaitTimedOut);
    EXPECT_EQ(polls, 3);

    clock.set(0xFFFF'FF00u);
    markStart(link);
    clock.set(0x100u);
    // Unsigned subtraction: 0x100 - 0xFFFFFF00 wraps to 0x200, that is 0x100 to reach the wrap
    // plus 0x100 after it.
    EXPECT_EQ(elapsedMs(link), 0x200u);
}

TEST_F(LinkWaitTest, StopRequestedBeforeTheWaitIsClearedAndDoesNotAbort) {
    stop = true;
    EXPECT_EQ(waitUntilRound(2), WaitCompleted);
    // The wait cleared the flag on entry, so it could not abort.
    EXPECT_FALSE(stop);
}

TEST_F(LinkWaitTest, StopDuringTheWaitAbortsOnTheNextRoundBeforeTheTimeOut) {
    link.timeoutMs = 10;
    markStart(link);
    // The flag is raised during round 2 and seen by round 3. The clock stands still, so the 10 ms
    // time-out cannot come first.
    pump.stopAtRound = 2;
    pump.advancePerRoundMs = 0;
    EXPECT_EQ(waitUntilRound(1000), WaitAborted);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(pump.rounds, 3);

    // With both due at the same check, the stop is what is reported.
    pump.rounds = 0;
    pump.stopAtRound = 1;
    pump.advancePerRoundMs = 100;
    markStart(link);
    EXPECT_EQ(waitUntilRound(1000), WaitAborted);
}

TEST(LinkWaitDefaults, WithNothingAttachedUsesTheLinksOwnFlag) {
    InstrumentLink link;
    link.ownStopRequested = true;
    int polls = 0;
    const WaitOutcome outcome = runLinkWait(link, [&] {
        // The flag was cleared on entry; raise it as the frame would on Esc.
        if (++polls == 2) {
            link.ownStopRequested = true;
        }
        return PollStep::Pending;
    });
    EXPECT_EQ(outcome, WaitAborted);
    // Raised during the second poll and seen at once, so no third poll ran.
    EXPECT_EQ(polls, 2);
}

TEST(LinkPause, PollsTheLinksClockUntilThePauseHasPassed) {
    InstrumentLink link;
    test::SteppingTickClock clock(30);
    attachLink(link, &clock, nullptr, nullptr);
    // Stops at the first read at least 100 ms after the start: 90 falls short, 120 ends it.
    pauseOnLinkClock(link, 100);
    // Read at 0, 30, 60, 90 and 120.
    EXPECT_EQ(clock.reads(), 5);
}

}  // namespace
}  // namespace kelvra
