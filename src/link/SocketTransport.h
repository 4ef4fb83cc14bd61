#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/BlockHeaderParser.h"
#include "link/InstrumentLink.h"

namespace kelvra {

// The raw TCP/IP transport: a stream socket to the instrument's socket server.

// Receives ask the socket for at most this many bytes at a time (except the exact rest of a
// block's data).
inline constexpr std::size_t kReceiveChunk = 16384;
// Each round of a socket wait polls this long.
inline constexpr int kSocketWaitSliceMs = 50;
// Pause after closing an open socket, so the instrument's server is ready for the next connect.
inline constexpr std::uint32_t kSocketClosePauseMs = 100;
// Receive buffer size asked for on every accepted connection.
inline constexpr int kSocketReceiveBuffer = 100000;
// The start of the greeting an instrument's server sends when it accepts a connection; only its
// first kGreetingCompared characters are compared.
inline constexpr char kGreeting[] = "100 Connection accepted";
inline constexpr std::size_t kGreetingCompared = 8;

// The socket library needs no start-up here; these keep the started flag the link reports.
LinkStatus ensureWinsock(InstrumentLink& link);
void stopWinsock(InstrumentLink& link);

// Connects to `ipAddress`:`tcpPort` and checks the server's greeting; the TCP/IP branch of
// openLink. On success `connectedKind` is `interfaceKind`; on a failed greeting it is KindNone.
LinkStatus connectSocket(InstrumentLink& link);
// Closes the socket if one is open, then pauses kSocketClosePauseMs; returns at once otherwise.
void closeSocket(InstrumentLink& link);

// The link's wait on the socket for read or write readiness; records `socketWaitStatus`.
LinkStatus waitSocket(InstrumentLink& link, PollEvent event);

// Sends all bytes; `socketCount` tells how many went. Nothing to send returns 0 at once.
LinkStatus sendBytes(InstrumentLink& link, std::span<const char> bytes);

// Receives one reply line into the buffer (its size is the capacity). On return the text is
// NUL-terminated in place of its line feed (or of its last byte when the line was cut) and
// `socketCount` is its length. A peer that closes the connection ends the read with 1, keeping
// what arrived.
LinkStatus receiveLine(InstrumentLink& link, std::span<char> buffer);

// Receives a reply that is either a plain line or a definite-length block followed by a line
// feed. After a block the buffer holds the data from its first byte, then the bytes up to and
// including the line feed; `socketCount` counts them all. `info` says whether a block header
// was found and what length it announced.
LinkStatus receiveBlock(InstrumentLink& link, std::span<char> buffer, BlockInfo& info);

}  // namespace kelvra
