#pragma once

#include <cstdint>

#include "link/InstrumentLink.h"
#include "platform/MessagePump.h"
#include "platform/TickClock.h"
#include "support/ScriptedPeer.h"

namespace kelvra::test {

// The event pump a link test attaches: it counts the wait rounds, moves a manual clock on by a
// fixed step per round, raises the stop flag at a chosen round, and tells a scripted peer what
// the client has read.
class LinkTestPump final : public MessagePump {
  public:
    void dispatchOneFrameEvent() override {
        ++rounds;
        if (clock != nullptr) {
            clock->advance(advancePerRoundMs);
        }
        if (stopFlag != nullptr && rounds == stopAtRound) {
            *stopFlag = true;
        }
        if (peer != nullptr && link != nullptr) {
            peer->observeClient(link->socketHandle.fd());
        }
    }
    void drainDialogEvents() override {}
    void pauseWithFrameEvents(std::uint16_t ms) override {
        if (clock != nullptr) {
            clock->advance(ms);
        }
    }

    int rounds = 0;
    ManualTickClock* clock = nullptr;
    std::uint32_t advancePerRoundMs = 0;
    bool* stopFlag = nullptr;
    int stopAtRound = 0;  // 0: never
    ScriptedPeer* peer = nullptr;
    const InstrumentLink* link = nullptr;
};

// A clock that moves on by a fixed step every time it is read, for code that polls the counter
// without pumping events (the pause after closing a socket).
class SteppingTickClock final : public TickClock {
  public:
    explicit SteppingTickClock(std::uint32_t stepMs) : step_(stepMs) {}
    std::uint32_t nowMs() const override {
        ++reads_;
        const std::uint32_t now = now_;
        now_ += step_;
        return now;
    }
    int reads() const { return reads_; }

  private:
    std::uint32_t step_;
    mutable std::uint32_t now_ = 0;
    mutable int reads_ = 0;
};

}  // namespace kelvra::test
