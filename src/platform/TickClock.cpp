/*
 * Reads the steady clock in milliseconds and keeps the low 32 bits, so values wrap;
 * systemTickClock returns one function-static instance.
 */
#include "platform/TickClock.h"

#include <chrono>

namespace kelvra {

std::uint32_t SystemTickClock::nowMs() const {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

TickClock& systemTickClock() {
    static SystemTickClock clock;
    return clock;
}

}  // namespace kelvra
