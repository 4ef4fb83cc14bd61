#pragma once

#include <cstdint>

#include "link/InstrumentLink.h"

namespace kelvra {

// Points the link at the program's clock, event pump and stop flag. Any of them may be null,
// which restores the default (system clock, nothing dispatched, the link's own flag).
void attachLink(InstrumentLink& link, TickClock* clock, MessagePump* pump, bool* stopFlag);

// Starts the operation timer.
void markStart(InstrumentLink& link);
// Milliseconds since markStart, right across the wrap of the 32-bit tick counter.
std::uint32_t elapsedMs(const InstrumentLink& link);

// Opens the connection for `interfaceKind`. Callers call closeLink afterwards in every case.
LinkStatus openLink(InstrumentLink& link);
// Closes whatever connection is open; the socket library stays started.
void closeLink(InstrumentLink& link);
// Tears the link down at program end; safe when everything is closed already.
void destroyLink(InstrumentLink& link);

}  // namespace kelvra
