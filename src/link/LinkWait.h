#pragma once

#include <cstdint>
#include <functional>

#include "link/InstrumentLink.h"

namespace kelvra {

// What one poll of a transport found.
enum class PollStep {
    Pending,   // not yet: check stop and time-out, then poll again
    Complete,  // the transfer can go on
    Failed,    // the poll itself failed
};

// The wait shared by every transport: poll once, then check the stop request and the time-out,
// then dispatch at most one frame event, every round (the last included), until something is
// decided. Clears the stop flag on entry and keeps `waiting` set while it runs.
// Returns WaitCompleted, WaitFailed, WaitAborted or WaitTimedOut.
WaitOutcome runLinkWait(InstrumentLink& link, const std::function<PollStep()>& pollOnce);

// Waits `ms` milliseconds on the link's clock without dispatching anything. A clock that
// stands still (a test's manual clock) is cut off after the same time has passed in real
// time, so the pause can never hang.
void pauseOnLinkClock(const InstrumentLink& link, std::uint32_t ms);

}  // namespace kelvra
