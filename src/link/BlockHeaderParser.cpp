#include "link/BlockHeaderParser.h"

namespace kelvra {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void BlockHeaderParser::reset() {
    state_ = State::CountDigit;
    digitsLeft_ = 0;
    length_ = 0;
}

BlockHeaderParser::Feed BlockHeaderParser::feed(char c) {
    switch (state_) {
        case State::CountDigit:
            // "0" is the indefinite form, which is not taken as a block.
            if (!isDigit(c) || c == '0') {
                state_ = State::Done;
                return Feed::Invalid;
            }
            digitsLeft_ = c - '0';
            length_ = 0;
            state_ = State::LengthDigits;
            return Feed::NeedMore;
        case State::LengthDigits:
            if (!isDigit(c)) {
                state_ = State::Done;
                return Feed::Invalid;
            }
            // At most nine digits, so the length stays below 10^9 and cannot overflow.
            length_ = length_ * 10 + static_cast<std::uint32_t>(c - '0');
            if (--digitsLeft_ == 0) {
                state_ = State::Done;
                return Feed::Complete;
            }
            return Feed::NeedMore;
        case State::Done:
            break;
    }
    // A finished header takes no more characters until the next reset.
    return Feed::Invalid;
}

std::string formatBlockHeader(std::uint32_t length) {
    const std::string digits = std::to_string(length);
    return "#" + std::to_string(digits.size()) + digits;
}

}  // namespace kelvra
