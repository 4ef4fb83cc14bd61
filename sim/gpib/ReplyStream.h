#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "Reply.h"

namespace kelvra::sim::gpibbus {

// The instrument's output queue on the bus: one reply, read out from its start as the
// controller lets the instrument talk. File data is read from its file as it goes.
class ReplyStream {
  public:
    explicit ReplyStream(Reply reply);

    std::uint64_t left() const { return left_; }
    // Copies up to into.size() of the next bytes and returns how many. `failed` is set when a
    // file ended before the length its block announced; the reply cannot go on then.
    std::size_t read(std::span<std::uint8_t> into, bool& failed);

  private:
    Reply reply_;
    std::size_t piece_ = 0;
    std::uint64_t offset_ = 0;  // within the current piece: its text, then its file's bytes
    std::uint64_t left_ = 0;
};

}  // namespace kelvra::sim::gpibbus
