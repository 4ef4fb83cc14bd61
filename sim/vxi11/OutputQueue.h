#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "Reply.h"

namespace kelvra::sim::vxi11 {

// What the instrument has to say on one link: the replies of the messages it ran, read out in
// pieces as the client asks. File data is read from its file as it goes.
class OutputQueue {
  public:
    void push(Reply reply);
    bool empty() const { return replies_.empty(); }
    // True when nothing of the first reply has been read yet.
    bool atReplyStart() const { return !started_; }
    // Copies up to into.size() bytes of the first reply into `into`, stopping after `stopAt`
    // when one is given. `ended` is set when the reply's last byte went with them. False when a
    // file ended before the length its block announced: the reply cannot go on.
    bool read(std::span<char> into, std::optional<char> stopAt, std::size_t& got, bool& ended);
    // Drops the rest of the first reply.
    void dropFront();
    void clear();

  private:
    bool fill(std::span<char> into, std::size_t& got);
    void advance();

    std::deque<Reply> replies_;
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;  // within the current piece's text
    std::uint64_t fileLeft_ = 0;
    bool inFile_ = false;
    bool started_ = false;
    std::vector<char> held_;  // bytes taken from a file but not yet handed out
    std::size_t heldStart_ = 0;
};

}  // namespace kelvra::sim::vxi11
