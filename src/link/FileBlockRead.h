#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "link/BlockHeaderParser.h"
#include "link/InstrumentLink.h"

namespace kelvra {

// Takes the pieces of a block's data in order; false stops the read (the data could not be
// kept).
using BlockSink = std::function<bool(std::span<const char>)>;

// Bytes read per piece of a file block.
inline constexpr std::size_t kFileBlockPiece = 4 * 1024 * 1024;

// Reads a reply that should be a definite-length block holding a whole file, sized by the
// block's own header, and hands its data to `sink` piece by piece as it arrives, so that a file
// of any size passes through a buffer of one piece. The sink is called only for a block (never
// for a plain reply such as an error line). On return `info` says whether the reply was a block
// and what length it announced, and `delivered` how many data bytes went to the sink; a block
// cut short delivers fewer than announced. Status 1 when the link failed or the sink refused.
LinkStatus readFileBlock(InstrumentLink& link, std::uint16_t address, const BlockSink& sink,
                         BlockInfo& info, std::uint64_t& delivered);

}  // namespace kelvra
