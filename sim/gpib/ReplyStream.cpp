/*
 * Reads a Reply out in order, piece by piece. Each piece is its text followed by fileBytes of its
 * file, read with pread. piece_ and offset_ mark the position, and left_ counts what remains.
 */
#include "ReplyStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kelvra::sim::gpibbus {

// Uses reply_ rather than the moved-from argument; this works because reply_ is declared before
// left_.
ReplyStream::ReplyStream(Reply reply) : reply_(std::move(reply)), left_(reply_.size()) {}

std::size_t ReplyStream::read(std::span<std::uint8_t> into, bool& failed) {
    failed = false;
    std::size_t got = 0;
    // One call may cross several pieces, stopping when into is full or the pieces run out.
    while (got < into.size() && piece_ < reply_.pieces.size()) {
        ReplyPiece& piece = reply_.pieces[piece_];
        const std::uint64_t textSize = piece.text.size();
        const std::uint64_t fileSize = piece.file.isOpen() ? piece.fileBytes : 0;
        const std::size_t room = into.size() - got;
        if (offset_ < textSize) {
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(room, textSize - offset_));
            std::memcpy(into.data() + got, piece.text.data() + offset_, take);
            got += take;
            offset_ += take;
        } else if (offset_ < textSize + fileSize) {
            const auto want = static_cast<std::size_t>(
                std::min<std::uint64_t>(room, textSize + fileSize - offset_));
            // pread at an offset leaves the descriptor's own position alone; a short read is
            // accepted and the loop asks again.
            const ssize_t n = ::pread(piece.file.get(), into.data() + got, want,
                                      static_cast<off_t>(offset_ - textSize));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed = true;  // the file shrank after its length was announced
                break;
            }
            got += static_cast<std::size_t>(n);
            offset_ += static_cast<std::uint64_t>(n);
        } else {
            // A finished piece closes its file at once, not when the whole reply ends.
            piece.file = hostfile::Descriptor();
            ++piece_;
            offset_ = 0;
        }
    }
    left_ -= got;
    return got;
}

}  // namespace kelvra::sim::gpibbus
