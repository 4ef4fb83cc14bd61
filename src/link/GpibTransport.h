#pragma once

#include <cstdint>
#include <span>

#include "link/InstrumentLink.h"

namespace kelvra {

// The GPIB transport. The program is the bus controller: it opens the interface board, not a
// device, addresses the instrument with its own command bytes before every transfer, and moves
// data with the driver's asynchronous board-level write and read, waiting with the link's timed,
// abortable wait.

// Finds the board "GPIB<gpibBoard>" (unless a descriptor is kept) and configures it; the GPIB
// branch of openLink.
LinkStatus openGpib(InstrumentLink& link);

// 0 when the last driver status has no ERR bit. Otherwise the status word goes into
// `statusText` in hexadecimal, the interface is cleared, and the result is 1; the status copies
// keep the failure's detail rather than the clear's.
LinkStatus checkGpib(InstrumentLink& link);

// Waits for the pending transfer. `expected` is the byte count of a write (1 for the
// terminator) or 0 for a read. Time-out and stop end the transfer (iberr 128 or 129); a write
// that moved fewer bytes fails with iberr 130 unless the driver named a reason; a one-byte write
// that found no listener fails; a poll the driver refuses (ERR without CMPL) fails at once with
// the driver's code.
LinkStatus waitGpib(InstrumentLink& link, std::int32_t expected);

// Make the instrument at `address` listener and the board talker (ForWrite), or the instrument
// talker and the board listener (ForRead). The first addressing after an HS488 change configures
// the cable length as well. Nothing happens (result 0) unless the interface is GPIB.
LinkStatus addressForWrite(InstrumentLink& link, std::uint16_t address);
LinkStatus addressForRead(InstrumentLink& link, std::uint16_t address);

// End-of-transfer: with it on, the driver sends END with the last byte of each write.
void setGpibEndOfTransfer(InstrumentLink& link, bool on);

// One asynchronous write of `bytes` and its wait.
LinkStatus sendGpibBytes(InstrumentLink& link, std::span<const char> bytes);

// One asynchronous read of up to buffer.size() - 1 bytes and its wait; the read ends at END or
// at that count. `count` is what arrived, with a NUL after it, also when the read failed.
LinkStatus receiveGpibBytes(InstrumentLink& link, std::span<char> buffer, std::uint32_t& count);

}  // namespace kelvra
