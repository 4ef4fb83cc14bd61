#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvra::sim {

// One message received from the client: everything up to a line feed that is not inside a
// definite-length block, without that line feed. The units are the message's parts between
// semicolons that stand outside quotes and blocks.
struct Message {
    std::string bytes;  // binary-safe: block data is kept as it came
    std::vector<std::pair<std::size_t, std::size_t>> unitBounds;  // start and end in `bytes`
    bool overflow = false;  // it was too long; its bytes were dropped

    std::size_t unitCount() const { return unitBounds.size(); }
    std::string_view unit(std::size_t i) const {
        return std::string_view(bytes).substr(unitBounds[i].first,
                                              unitBounds[i].second - unitBounds[i].first);
    }
};

// Splits the received byte stream into messages, byte by byte except for block data, which is
// taken in one piece. A block is "#", a count digit n from 1 to 9, n length digits and that many
// data bytes, wherever "#" stands outside quotes; "#0" and "#" followed by a non-digit are plain
// text. A line feed inside quotes still ends the message (the unit is then malformed).
class MessageFramer {
  public:
    // Messages whose text outside blocks exceeds maxTextBytes, or whose whole size exceeds
    // maxMessageBytes, are dropped up to their line feed and come out with `overflow` set.
    explicit MessageFramer(std::size_t maxTextBytes = std::size_t{1} << 20,
                           std::size_t maxMessageBytes = std::size_t{1100} * 1000 * 1000);

    void feed(std::span<const std::uint8_t> bytes, std::vector<Message>& done);
    void reset();
    // True when part of a message has arrived and its line feed has not.
    bool midMessage() const { return !current_.empty() || overflow_ || state_ != State::Text; }

  private:
    enum class State { Text, Quoted, BlockCount, BlockLength, BlockData };

    void append(char c);
    void finish(std::vector<Message>& done);
    void handleText(char c, std::vector<Message>& done);

    std::size_t maxTextBytes_;
    std::size_t maxMessageBytes_;
    State state_ = State::Text;
    char quote_ = 0;
    int digitsLeft_ = 0;
    std::uint64_t blockLeft_ = 0;
    std::string current_;
    std::size_t textBytes_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> unitBounds_;
    std::size_t unitStart_ = 0;
    bool overflow_ = false;
};

}  // namespace kelvra::sim
