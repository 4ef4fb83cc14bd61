#pragma once

#include <cstdint>
#include <string>

namespace kelvra {

// Reads the header of a definite-length block one character at a time. The header is "#", one
// digit n from 1 to 9, then n decimal digits giving the data length; the parser is fed the
// characters after the "#".
class BlockHeaderParser {
  public:
    enum class Feed {
        NeedMore,  // the header goes on
        Invalid,   // not a definite-length header (count digit 0, or a non-digit)
        Complete,  // the last length digit arrived: length() is the data length, 0 included
    };

    void reset();
    Feed feed(char c);
    std::uint32_t length() const { return length_; }

  private:
    enum class State { CountDigit, LengthDigits, Done };
    State state_ = State::CountDigit;
    int digitsLeft_ = 0;
    std::uint32_t length_ = 0;
};

// What a block read found besides its data: whether the reply carried a definite-length block
// header, and the data length that header announced (compare with the length delivered to tell
// a whole block from a cut one).
struct BlockInfo {
    bool isBlock = false;
    std::uint64_t announced = 0;
};

// Longest data a block header can announce: nine length digits.
inline constexpr std::uint32_t kMaxBlockLength = 999'999'999;

// The header written before `length` bytes of data ("#41234" for 1234 bytes). The length must
// be at most kMaxBlockLength so the count digit stays one character.
std::string formatBlockHeader(std::uint32_t length);

}  // namespace kelvra
