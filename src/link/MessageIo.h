#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "link/BlockHeaderParser.h"
#include "link/InstrumentLink.h"

namespace kelvra {

// Commands and replies over whichever transport `interfaceKind` names, once openLink succeeded.
// `address` is the instrument's GPIB primary address; only GPIB uses it. Every operation
// restarts the operation timer except a block read over TCP/IP, which runs on the timer of the
// command that asked for the block.
//
// Read buffers hold the capacity plus one byte for the NUL that ends what was read.

// Sends the text (up to a NUL, if it has one) and then the line feed that ends the message.
// An empty text sends nothing.
LinkStatus writeCommand(InstrumentLink& link, std::uint16_t address, std::string_view text);

// Sends the command text, then optionally the block header ("#41234" for 1234 bytes), the data,
// and optionally the line feed, as one message. Empty data sends nothing, not even the command;
// data of kMaxBlockLength + 1 bytes or more is refused with 1 and nothing is sent.
LinkStatus writeCommandWithBlock(InstrumentLink& link, std::uint16_t address,
                                 std::string_view command, std::span<const char> data,
                                 bool withHeader, bool withTerminator);

// Reads one reply line; on return the buffer holds the text without its line feed,
// NUL-terminated, and `count` its length.
LinkStatus readReply(InstrumentLink& link, std::uint16_t address, std::span<char> buffer,
                     std::uint32_t& count);

// Reads up to the capacity of bytes, ending early where the instrument ended its message.
// GPIB, USB and VXI-11 only.
LinkStatus readBytes(InstrumentLink& link, std::uint16_t address, std::span<char> buffer,
                     std::uint32_t& count);

// Reads a reply that is a definite-length block: on return the buffer holds the block's data
// from its first byte, NUL after it, and `length` is its length. A reply that is not a block
// (an error text) comes back as it is. `info` tells whether the reply was a block and what
// length its header announced, so a cut block can be told from a whole one.
LinkStatus readBlock(InstrumentLink& link, std::uint16_t address, std::span<char> buffer,
                     std::uint32_t& length, BlockInfo& info);
LinkStatus readBlock(InstrumentLink& link, std::uint16_t address, std::span<char> buffer,
                     std::uint32_t& length);

}  // namespace kelvra
