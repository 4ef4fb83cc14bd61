#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/InstrumentLink.h"
#include "link/VisaApi.h"

namespace kelvra {

// The USB and VXI-11 transport: an instrument session of a VISA library, asynchronous writes
// and reads completed through the I/O-completion event, waited for with the link's timed,
// abortable wait in short slices.

// Time limit for opening an instrument session; the only limit handed to the library.
inline constexpr std::uint32_t kVisaOpenTimeoutMs = 20000;
// Each round of a VISA wait waits this long for a completion event.
inline constexpr std::uint32_t kVisaWaitSliceMs = 10;
// `visaStatus` after a wait that ended by time-out or stop.
inline constexpr std::int16_t kVisaWaitEnded = static_cast<std::int16_t>(0x8000);
// What waitVisaIo returns after a time-out or stop.
inline constexpr ViStatus kVisaWaitEndedStatus = asStatus(0x80000000);
// Room for a resource text, its NUL included.
inline constexpr std::size_t kVisaResourceTextSize = 64;

// Points the link at a VISA library (not owned); null restores the system's choice.
void attachVisa(InstrumentLink& link, VisaLibrary* library);
// The VISA library the link uses.
VisaLibrary& linkVisa(InstrumentLink& link);

// "USB0::0x%.4X::0x%.4X::%s::INSTR" for USB, "TCPIP::%s::INSTR" for VXI-11 and any other kind.
std::string visaResourceText(const InstrumentLink& link);

// Opens the default resource manager once, stopping the sockets library first.
ViStatus ensureVisaManager(InstrumentLink& link);
// Opens the instrument session for `interfaceKind` (or keeps the one open for it) and
// configures it; the USB and VXI-11 branch of openLink.
LinkStatus openVisaSession(InstrumentLink& link);
void closeVisaSession(InstrumentLink& link);
// Closes the session, then the resource manager.
void closeVisa(InstrumentLink& link);

// Waits for the completion of one asynchronous job, summing the counts of its events into
// `visaCount`. A time-out or stop terminates the job and sets `visaStatus` and `visaError`.
ViStatus waitVisaIo(InstrumentLink& link, ViJobId job);

// Writes the bytes as one asynchronous job; nothing to write returns 0 without a call.
LinkStatus visaWrite(InstrumentLink& link, std::span<const char> bytes);
// Writes the bytes with END asserted on the last one, switching the send-END attribute on
// around the write and off again also after a failed write.
LinkStatus visaWriteWithEnd(InstrumentLink& link, std::span<const char> bytes);
// Reads up to buffer.size() - 1 bytes, ending at END or at that count; puts a NUL after what
// was read and sets `count` (0 after a failure).
LinkStatus visaRead(InstrumentLink& link, std::span<char> buffer, std::uint32_t& count);

}  // namespace kelvra
