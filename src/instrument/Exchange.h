#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/InstrumentLink.h"
#include "shell/ProgramState.h"
#include "shell/UserInterface.h"

namespace kelvra {

// Time-outs of the instrument exchanges, in seconds.
inline constexpr std::uint32_t kIdentifyTimeoutS = 30;
inline constexpr std::uint32_t kOperationTimeoutS = 120;
inline constexpr std::uint32_t kTcpListingTimeoutS = 240;

// Limits of the short replies the file service reads.
inline constexpr std::uint32_t kStatusReplyMax = 32;

// After every close of the link: instruments of family 2 need half a second before they accept
// the next connection on their socket server.
void postClosePause(ProgramState& state, UserInterface& ui);

// Closes the link, then postClosePause.
void closeAndPause(ProgramState& state, UserInterface& ui);

// On an open link: writes the command and, when that went through and no stop is pending, reads
// one reply line of at most `capacity` bytes into `reply`. Returns the status of the last link
// operation performed.
LinkStatus writeAndRead(ProgramState& state, std::string_view command, std::uint32_t capacity,
                        std::string& reply);

// One whole exchange whose reply is a status number: set the time-out, open, write, read,
// close and pause. True when every step ran, no stop came, and the reply's number is `expected`
// ("*ESR?" answers 0 when the command went well, "EXISTD?" 1 when the folder exists).
bool queryNumberIs(ProgramState& state, UserInterface& ui, std::string_view command,
                   std::int64_t expected);

}  // namespace kelvra
