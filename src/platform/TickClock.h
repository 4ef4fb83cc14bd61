#pragma once

#include <cstdint>

namespace kelvra {

// The millisecond tick counter: 32 bits, wrapping, as every timed wait of the program reads it.
class TickClock {
  public:
    virtual ~TickClock() = default;
    virtual std::uint32_t nowMs() const = 0;
};

// Milliseconds of the monotonic system clock, cut to 32 bits.
class SystemTickClock final : public TickClock {
  public:
    std::uint32_t nowMs() const override;
};

// A clock that moves only when told; tests use it to reach time-outs and the wrap without sleeping.
class ManualTickClock final : public TickClock {
  public:
    explicit ManualTickClock(std::uint32_t start = 0) : now_(start) {}
    std::uint32_t nowMs() const override { return now_; }
    void set(std::uint32_t ms) { now_ = ms; }
    void advance(std::uint32_t ms) { now_ += ms; }

  private:
    std::uint32_t now_;
};

// Process-wide system clock, for code that is given no clock of its own.
TickClock& systemTickClock();

// Milliseconds from `start` to `now`, correct across the wrap of the 32-bit counter.
constexpr std::uint32_t ticksBetween(std::uint32_t start, std::uint32_t now) {
    return now - start;
}

}  // namespace kelvra
