#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "BusProtocol.h"
#include "Interpreter.h"
#include "MessageFramer.h"
#include "ReplyStream.h"
#include "SimConfig.h"

namespace kelvra::sim::gpibbus {

// The instrument as a device on the simulated bus, for one connection of the driver. It reads
// the messages the controller sends it (a message ends at a line feed or at END), runs them,
// and talks its reply only as far as the controller lets it, with END on the reply's last byte.
//
// As an IEEE 488.2 device does, it drops a reply nobody read when a new message arrives, drops
// a message cut short by an interface clear, and drops input and output on a device clear.
class BusDevice {
  public:
    using Clock = std::chrono::steady_clock;

    // Asked before each message is run: faults changed since the last look, if any.
    using FaultSource = std::function<std::optional<Faults>()>;

    BusDevice(Interpreter& interpreter, const Faults& faults, std::uint8_t address,
              FaultSource newFaults = {});

    // Takes bytes from the controller; false when they are not frames (the connection ends).
    bool receive(std::span<const std::uint8_t> bytes);
    // Appends the next frames to send, if there are any now. When the reply waits for its
    // time (a stall or the pace), `wakeAt` says when to ask again.
    void produce(std::vector<std::uint8_t>& out, Clock::time_point now,
                 std::optional<Clock::time_point>& wakeAt);
    // True once the configured number of reply bytes went: the instrument leaves the bus.
    bool leaving() const { return leaving_; }

  private:
    void takeData(std::span<const std::uint8_t> bytes, bool end);
    void clear(ClearKind kind);

    Interpreter& interpreter_;
    Faults faults_;
    std::uint8_t address_;
    FaultSource newFaults_;
    FrameReader reader_;
    MessageFramer framer_;
    std::vector<Message> messages_;
    std::optional<ReplyStream> output_;
    Clock::time_point readyAt_;
    std::uint64_t pacedBytes_ = 0;
    std::uint64_t credit_ = 0;  // bytes the controller lets it talk
    std::uint64_t replyBytes_ = 0;
    int acknowledgements_ = 0;  // Cleared frames owed
    bool greeted_ = false;
    bool leaving_ = false;
};

}  // namespace kelvra::sim::gpibbus
