/*
 * Checks that intervals on the 32-bit millisecond tick survive wraparound, using a manual clock
 * that moves only when advanced.
 */
#include <gtest/gtest.h>

#include "platform/TickClock.h"

namespace kelvra {
namespace {

TEST(TickClock, IntervalAcrossTheWrapIsTheTrueInterval) {
    ManualTickClock clock(0xFFFFFF00u);
    const std::uint32_t start = clock.nowMs();
    // 0xFFFFFF00 + 0x200 overflows to 0x100, and 0x100 - 0xFFFFFF00 taken modulo 2^32 is 0x200.
    clock.advance(0x200);  // wraps past zero
    EXPECT_EQ(clock.nowMs(), 0x100u);
    EXPECT_EQ(ticksBetween(start, clock.nowMs()), 0x200u);
}

TEST(TickClock, SystemClockDoesNotGoBackwards) {
    const std::uint32_t a = systemTickClock().nowMs();
    const std::uint32_t b = systemTickClock().nowMs();
    EXPECT_LT(ticksBetween(a, b), 1000u);
}

}  // namespace
}  // namespace kelvra
