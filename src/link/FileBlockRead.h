#pragma once

#include <cstdint>
#include <vector>

#include "link/BlockHeaderParser.h"
#include "link/InstrumentLink.h"

namespace kelvra {

// Reads a reply that should be a definite-length block holding a whole file, sized by the
// block's own header rather than by what the caller expects: `sizeHint` (the listed size) only
// chooses the first buffer, which then grows as the data arrives. On return `data` holds the
// block's data (or, for a reply that is not a block, the reply without its line feed) and
// `info` says whether it was a block and what length its header announced; a block that ended
// early comes back shorter than announced, with status 1 when the wait failed.
LinkStatus readFileBlock(InstrumentLink& link, std::uint16_t address, std::vector<char>& data,
                         BlockInfo& info, std::uint32_t sizeHint);

}  // namespace kelvra
