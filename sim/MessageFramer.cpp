/*
 * Splits the client's byte stream into messages. feed passes each byte through a small state
 * machine (plain text, quoted string, block header, block data), appends it to the message being
 * built and records a unit boundary at each semicolon met in plain text. A line feed in text or in
 * quotes hands the message to finish, which pushes it onto done and resets every field, so between
 * feed calls the framer holds at most one partial message. Size limits are enforced in append and
 * in the block-data path; after an overflow the bytes are still followed for framing but no longer
 * stored.
 */
#include "MessageFramer.h"

#include <algorithm>

namespace kelvra::sim {

MessageFramer::MessageFramer(std::size_t maxTextBytes, std::size_t maxMessageBytes)
    : maxTextBytes_(maxTextBytes), maxMessageBytes_(maxMessageBytes) {}

void MessageFramer::reset() {
    state_ = State::Text;
    quote_ = 0;
    digitsLeft_ = 0;
    blockLeft_ = 0;
    current_.clear();
    textBytes_ = 0;
    unitBounds_.clear();
    unitStart_ = 0;
    overflow_ = false;
}

// Text bytes count toward maxTextBytes; block data counts only toward maxMessageBytes. Once either
// limit is passed, the buffer is freed and every later byte of the message is dropped until finish
// delivers the overflow.
void MessageFramer::append(char c) {
    if (overflow_) {
        return;
    }
    if (state_ != State::BlockData && ++textBytes_ > maxTextBytes_) {
        overflow_ = true;
    } else if (current_.size() >= maxMessageBytes_) {
        overflow_ = true;
    }
    if (overflow_) {
        current_.clear();
        current_.shrink_to_fit();
        return;
    }
    current_.push_back(c);
}

void MessageFramer::finish(std::vector<Message>& done) {
    Message message;
    message.overflow = overflow_;
    if (!overflow_) {
        // The last unit runs to the end of the bytes: "A;B" gives the bounds (0,1) and (2,3). A
        // message with no semicolon has one unit covering all its bytes, even when it has none.
        unitBounds_.emplace_back(unitStart_, current_.size());
        message.bytes = std::move(current_);
        message.unitBounds = std::move(unitBounds_);
    }
    done.push_back(std::move(message));
    reset();
}

void MessageFramer::handleText(char c, std::vector<Message>& done) {
    switch (c) {
        case '\n':
            finish(done);
            return;
        case ';':
            if (!overflow_) {
                // The bound is taken before the semicolon is appended, so current_.size() is the
                // semicolon's position and the next unit starts one byte past it. The semicolon
                // itself stays in bytes.
                unitBounds_.emplace_back(unitStart_, current_.size());
                unitStart_ = current_.size() + 1;
            }
            break;
        case '\'':
        case '"':
            state_ = State::Quoted;
            quote_ = c;
            break;
        case '#':
            state_ = State::BlockCount;
            break;
        default:
            break;
    }
    append(c);
}

void MessageFramer::feed(std::span<const std::uint8_t> bytes, std::vector<Message>& done) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Block data bypasses append and counts only against the whole-message limit. blockLeft_
        // still falls after an overflow, so the message's real line feed is still found after the
        // block.
        if (state_ == State::BlockData) {
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(blockLeft_, bytes.size() - i));
            if (!overflow_ && current_.size() + take > maxMessageBytes_) {
                overflow_ = true;
                current_.clear();
                current_.shrink_to_fit();
            }
            if (!overflow_) {
                current_.append(reinterpret_cast<const char*>(bytes.data() + i), take);
            }
            blockLeft_ -= take;
            i += take;
            if (blockLeft_ == 0) {
                state_ = State::Text;
            }
            continue;
        }
        const char c = static_cast<char>(bytes[i]);
        switch (state_) {
            case State::Text:
                handleText(c, done);
                break;
            case State::Quoted:
                // Only the quote that opened the string closes it, so an apostrophe inside double
                // quotes does not end it. Semicolons and "#" inside quotes are plain data.
                if (c == '\n') {
                    finish(done);
                    break;
                }
                if (c == quote_) {
                    state_ = State::Text;
                }
                append(c);
                break;
            case State::BlockCount:
                if (c >= '1' && c <= '9') {
                    digitsLeft_ = c - '0';
                    blockLeft_ = 0;
                    state_ = State::BlockLength;
                    append(c);
                } else {
                    state_ = State::Text;
                    continue;  // not a block: the same byte is read again as text
                }
                break;
            case State::BlockLength:
                if (c >= '0' && c <= '9') {
                    // "#3012" reads three length digits, sets blockLeft_ to 12 and then takes 12
                    // data bytes. "#3000" ends with a length of 0 and goes straight back to text.
                    blockLeft_ = blockLeft_ * 10 + static_cast<std::uint64_t>(c - '0');
                    append(c);
                    if (--digitsLeft_ == 0) {
                        state_ = blockLeft_ > 0 ? State::BlockData : State::Text;
                        if (!overflow_ && blockLeft_ > 0) {
                            // Room for the whole block at once: growing by doubling would
                            // copy a large file several times. Reserved memory is only
                            // touched as the data arrives.
                            current_.reserve(current_.size() +
                                             static_cast<std::size_t>(std::min<std::uint64_t>(
                                                 blockLeft_, maxMessageBytes_)));
                        }
                    }
                } else {
                    state_ = State::Text;
                    continue;  // a header cut short: the byte is read again as text
                }
                break;
            case State::BlockData:
                break;
        }
        ++i;
    }
}

}  // namespace kelvra::sim
