#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "link/InstrumentLink.h"

namespace kelvra {

// Pieces shared by the two socket receives.

// Receives are limited to what `socketCount` can report.
inline constexpr std::size_t kMaxSocketTransfer =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

struct ReceiveStep {
    LinkStatus status = LinkDone;
    std::size_t count = 0;  // bytes that arrived; 0 with status 0 means "go round again"
};

// Waits for read readiness, then receives up to `into.size()` bytes into it. A closed
// connection or a receive error fails; a receive that would block brings 0 bytes.
ReceiveStep waitAndReceive(InstrumentLink& link, std::span<char> into);

// Drops the NUL bytes at the start of the `count` bytes at `bytes`, moving the rest to the
// front; returns how many bytes remain.
std::size_t dropLeadingNuls(std::span<char> bytes, std::size_t count);

}  // namespace kelvra
