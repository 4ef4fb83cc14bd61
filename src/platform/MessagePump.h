#pragma once

#include <cstdint>

namespace kelvra {

// The one door from the core to the event loop. The program has a single thread; every wait on
// the instrument and every walk over a folder tree calls back through this interface so that the
// windows stay alive and the user can ask for a stop. The GUI implements it on Qt's event loop,
// the command-line program and the tests without one.
class MessagePump {
  public:
    virtual ~MessagePump() = default;
    // Take at most one pending event meant for the frame window and dispatch it.
    virtual void dispatchOneFrameEvent() = 0;
    // Serve the progress box (and the command palette) until nothing of theirs is pending.
    virtual void drainDialogEvents() = 0;
    // Wait `ms` milliseconds by the tick counter, dispatching the frame's events meanwhile.
    virtual void pauseWithFrameEvents(std::uint16_t ms) = 0;
};

// A pump with no event loop behind it: dispatching does nothing, the pause only waits.
class QuietMessagePump : public MessagePump {
  public:
    void dispatchOneFrameEvent() override {}
    void drainDialogEvents() override {}
    void pauseWithFrameEvents(std::uint16_t ms) override;
};

}  // namespace kelvra
