#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "link/BlockHeaderParser.h"
#include "link/InstrumentLink.h"

namespace kelvra {

// Reads the next piece of the instrument's reply into `into`: at most into.size() - 1 bytes,
// NUL-terminated, ending early where the instrument ended its message; `count` is the bytes
// read. Over GPIB, USB and VXI-11 a reply can only be read this way.
using PieceReader = std::function<LinkStatus(std::span<char> into, std::uint32_t& count)>;

// Reads a reply that may be a definite-length block with three pieces at most: the mark and
// count digit, the length digits, then the data with what follows it. The buffer holds the
// capacity plus one byte for the NUL. On return the buffer holds the block's data (or the whole
// reply when it was not a block), `length` its length, and `info` what the header announced.
LinkStatus readBlockInPieces(const PieceReader& readPiece, std::span<char> buffer,
                             std::uint32_t& length, BlockInfo& info);

}  // namespace kelvra
