/*
 * Provides the polling loop every transport waits with, and a fixed pause. runLinkWait clears the
 * stop flag, then each round polls once and decides in this order: completion, poll failure, stop
 * request, time-out; a time-out of 0 never expires.
 */
#include "link/LinkWait.h"

#include <chrono>
#include <thread>

#include "link/LinkLifecycle.h"

namespace kelvra {

WaitOutcome runLinkWait(InstrumentLink& link, const std::function<PollStep()>& pollOnce) {
    bool& stop = linkStopFlag(link);
    stop = false;
    link.waiting = 1;
    bool decided = false;
    WaitOutcome outcome = WaitCompleted;
    while (!decided) {
        const PollStep step = pollOnce();
        if (step == PollStep::Complete) {
            decided = true;
        } else if (step == PollStep::Failed) {
            outcome = WaitFailed;
            decided = true;
        } else if (stop) {
            outcome = WaitAborted;
            decided = true;
        } else if (link.timeoutMs != 0 && elapsedMs(link) > link.timeoutMs) {
            outcome = WaitTimedOut;
            decided = true;
        }
        if (link.pump != nullptr) {
            link.pump->dispatchOneFrameEvent();
        }
    }
    link.waiting = 0;
    return outcome;
}

void pauseOnLinkClock(const InstrumentLink& link, std::uint32_t ms) {
    const TickClock& clock = linkClock(link);
    const std::uint32_t start = clock.nowMs();
    // With ms 0 the loop condition fails at once and nothing sleeps.
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Polls the counter, resting a millisecond between looks so the pause does not burn a core.
    while (ticksBetween(start, clock.nowMs()) < ms && std::chrono::steady_clock::now() < realEnd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace kelvra
