#include <algorithm>
#include <cstring>

#include "link/SocketReceiveStep.h"
#include "link/SocketTransport.h"

namespace kelvra {

namespace {

// Assembles a reply that is either a plain line or a definite-length block followed by a line
// feed, from the pieces the socket delivers. Block data is kept at the start of the buffer;
// the header and anything before it are dropped once the header is complete.
class BlockAssembly {
  public:
    explicit BlockAssembly(std::span<char> buffer) : buffer_(buffer) {}

    bool ended() const { return ended_; }
    std::size_t kept() const { return kept_; }
    const BlockInfo& info() const { return info_; }

    // How much the next receive may ask for: the exact rest of a block's data, so nothing past
    // it is consumed early; one byte while a header is incomplete; otherwise a whole chunk.
    std::size_t wanted() const {
        switch (state_) {
            case State::Data:
                return dataLeft_;
            case State::Header:
                return 1;
            case State::Search:
                break;
        }
        return kReceiveChunk;
    }

    // Handles `n` bytes that were just received at buffer[kept()].
    void take(std::size_t n) {
        while (n > 0 && !ended_) {
            switch (state_) {
                case State::Search:
                    n = search(n);
                    break;
                case State::Header:
                    n = header(n);
                    break;
                case State::Data:
                    n = data(n);
                    break;
            }
        }
    }

  private:
    enum class State { Search, Header, Data };

    // Each step consumes some of the n new bytes at buffer[kept_] and returns how many are
    // left, which have been placed at buffer[kept_] again.

    std::size_t search(std::size_t n) {
        const auto fresh = buffer_.subspan(kept_, n);
        const auto lineFeed = std::find(fresh.begin(), fresh.end(), '\n');
        const auto mark = std::find(fresh.begin(), lineFeed, '#');
        if (mark == lineFeed) {
            if (lineFeed == fresh.end()) {
                kept_ += n;
            } else {
                endLineAt(static_cast<std::size_t>(lineFeed - fresh.begin()));
            }
            return 0;
        }
        // A "#" before any line feed: a header may start here. Each one starts afresh, so a
        // stray mark after a block cannot continue the old header's count.
        parser_.reset();
        auto next = mark + 1;
        BlockHeaderParser::Feed result = BlockHeaderParser::Feed::NeedMore;
        while (next != fresh.end() && result == BlockHeaderParser::Feed::NeedMore) {
            result = parser_.feed(*next++);
        }
        switch (result) {
            case BlockHeaderParser::Feed::NeedMore:
                kept_ += n;
                state_ = State::Header;
                return 0;
            case BlockHeaderParser::Feed::Invalid:
                if (lineFeed != fresh.end()) {
                    endLineAt(static_cast<std::size_t>(lineFeed - fresh.begin()));
                } else {
                    kept_ += n;
                }
                return 0;
            case BlockHeaderParser::Feed::Complete:
                break;
        }
        const auto afterHeader = static_cast<std::size_t>(next - fresh.begin());
        const std::size_t rest = n - afterHeader;
        std::memmove(buffer_.data(), fresh.data() + afterHeader, rest);
        return startData(rest);
    }

    std::size_t header(std::size_t n) {
        const char c = buffer_[kept_];
        switch (parser_.feed(c)) {
            case BlockHeaderParser::Feed::NeedMore:
                kept_ += 1;
                return n - 1;
            case BlockHeaderParser::Feed::Invalid:
                // Not a block after all: the bytes so far are part of a plain line.
                if (c == '\n') {
                    endLineAt(0);
                    return 0;
                }
                kept_ += 1;
                state_ = State::Search;
                return n - 1;
            case BlockHeaderParser::Feed::Complete:
                break;
        }
        const std::size_t rest = n - 1;
        std::memmove(buffer_.data(), buffer_.data() + kept_ + 1, rest);
        return startData(rest);
    }

    std::size_t data(std::size_t n) {
        const std::size_t taken = std::min(n, dataLeft_);
        kept_ += taken;
        dataLeft_ -= taken;
        if (dataLeft_ == 0) {
            state_ = State::Search;  // the line feed after the data comes next
        }
        return n - taken;
    }

    // The header is complete and the `rest` bytes after it are now at the buffer's start.
    std::size_t startData(std::size_t rest) {
        const std::size_t length = parser_.length();
        info_.isBlock = true;
        info_.announced = length;
        if (length > rest) {
            kept_ = rest;
            dataLeft_ = length - rest;
            state_ = State::Data;
            return 0;
        }
        // The whole data arrived (a length of 0 included); what follows it is searched next.
        kept_ = length;
        state_ = State::Search;
        return rest - length;
    }

    void endLineAt(std::size_t offset) {
        kept_ += offset + 1;
        ended_ = true;
    }

    std::span<char> buffer_;
    std::size_t kept_ = 0;
    std::size_t dataLeft_ = 0;
    State state_ = State::Search;
    bool ended_ = false;
    BlockHeaderParser parser_;
    BlockInfo info_;
};

}  // namespace

LinkStatus receiveBlock(InstrumentLink& link, std::span<char> buffer, BlockInfo& info) {
    link.socketCount = 0;
    info = BlockInfo{};
    const std::size_t capacity = std::min(buffer.size(), kMaxSocketTransfer);
    if (capacity == 0) {
        return LinkDone;
    }
    BlockAssembly assembly(buffer.first(capacity));
    bool first = true;
    LinkStatus status = LinkDone;
    while (status == LinkDone && assembly.kept() < capacity && !assembly.ended()) {
        const std::size_t kept = assembly.kept();
        const auto into = buffer.subspan(kept, std::min(assembly.wanted(), capacity - kept));
        const ReceiveStep step = waitAndReceive(link, into);
        status = step.status;
        std::size_t n = step.count;
        if (status != LinkDone || n == 0) {
            continue;
        }
        if (first) {
            n = dropLeadingNuls(into, n);
            first = n == 0;
        }
        assembly.take(n);
    }
    link.socketCount = static_cast<std::int32_t>(assembly.kept());
    info = assembly.info();
    return status;
}

}  // namespace kelvra
