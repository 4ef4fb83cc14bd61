/*
 * Hands out the queued replies in pieces the size the client asks for. Each reply is a list of
 * pieces, each being text followed by optional file data. The cursor fields (piece, text offset,
 * file bytes left and the held read-ahead) describe only the front reply. read drives advance and
 * fill, and pops a reply once its last byte has gone, so the next read starts on the next reply.
 */
#include "OutputQueue.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelvra::sim::vxi11 {

namespace {

// A termination character is looked for in file data read ahead in pieces of this size.
constexpr std::size_t kReadAhead = 64 * 1024;

}  // namespace

// Empty replies are never queued, so read never has to pop a reply that yields no bytes.
void OutputQueue::push(Reply reply) {
    if (!reply.empty()) {
        replies_.push_back(std::move(reply));
    }
}

void OutputQueue::dropFront() {
    if (!replies_.empty()) {
        replies_.pop_front();
    }
    // The cursor is reset whether or not a reply was popped, and held read-ahead bytes belong to
    // the dropped file, so they are discarded too.
    piece_ = 0;
    offset_ = 0;
    fileLeft_ = 0;
    inFile_ = false;
    started_ = false;
    held_.clear();
    heldStart_ = 0;
}

void OutputQueue::clear() {
    while (!replies_.empty()) {
        dropFront();
    }
}

// Moves on past pieces that have nothing left.
void OutputQueue::advance() {
    const Reply& reply = replies_.front();
    while (piece_ < reply.pieces.size()) {
        const ReplyPiece& piece = reply.pieces[piece_];
        if (!inFile_ && offset_ < piece.text.size()) {
            return;
        }
        // A piece's text is handed out before its file data; fileLeft_ starts at the piece's
        // fileBytes when the text runs out.
        if (!inFile_ && piece.file.isOpen()) {
            inFile_ = true;
            fileLeft_ = piece.fileBytes;
        }
        // A file piece is finished only when nothing is left to read from the file and no held
        // bytes remain.
        if (inFile_ && (fileLeft_ > 0 || heldStart_ < held_.size())) {
            return;
        }
        ++piece_;
        offset_ = 0;
        inFile_ = false;
    }
}

// Copies the next bytes of the first reply, without looking for anything in them.
bool OutputQueue::fill(std::span<char> into, std::size_t& got) {
    got = 0;
    advance();
    const Reply& reply = replies_.front();
    while (got < into.size() && piece_ < reply.pieces.size()) {
        const ReplyPiece& piece = reply.pieces[piece_];
        std::size_t n = 0;
        if (!inFile_) {
            n = std::min(into.size() - got, piece.text.size() - offset_);
            std::memcpy(into.data() + got, piece.text.data() + offset_, n);
            offset_ += n;
        } else if (heldStart_ < held_.size()) {
            n = std::min(into.size() - got, held_.size() - heldStart_);
            std::memcpy(into.data() + got, held_.data() + heldStart_, n);
            heldStart_ += n;
        } else {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(into.size() - got, fileLeft_));
            // Reads straight into the caller's buffer, capped by fileLeft_ so nothing past the
            // piece's length is taken.
            const ssize_t r = ::read(piece.file.get(), into.data() + got, want);
            // An interrupted read is retried without counting any bytes.
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r <= 0) {
                return false;  // the file ended early or cannot be read
            }
            n = static_cast<std::size_t>(r);
            fileLeft_ -= n;
        }
        got += n;
        advance();
    }
    return true;
}

bool OutputQueue::read(std::span<char> into, std::optional<char> stopAt, std::size_t& got,
                       bool& ended) {
    got = 0;
    ended = false;
    if (replies_.empty()) {
        return true;
    }
    // Set even when no byte comes back, so atReplyStart turns false as soon as reading has begun.
    started_ = true;
    bool good = true;
    if (!stopAt) {
        good = fill(into, got);
    } else {
        // Byte by byte through a read-ahead, so that nothing past the character is taken.
        while (got < into.size()) {
            advance();
            const Reply& reply = replies_.front();
            if (piece_ >= reply.pieces.size()) {
                break;
            }
            // Refills only when the held bytes run out; a 100000-byte file is read as 65536 bytes,
            // then 34464, with fileLeft_ going to 34464 and then 0.
            if (inFile_ && heldStart_ >= held_.size()) {
                held_.resize(
                    static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, fileLeft_)));
                heldStart_ = 0;
                const int fd = reply.pieces[piece_].file.get();
                const ssize_t r = ::read(fd, held_.data(), held_.size());
                if (r <= 0) {
                    good = false;
                    break;
                }
                held_.resize(static_cast<std::size_t>(r));
                fileLeft_ -= static_cast<std::size_t>(r);
            }
            std::size_t one = 0;
            // One byte at a time so the copy ends right after the stop character, and the
            // remaining read-ahead stays in held_ for the next call.
            good = fill(into.subspan(got, 1), one);
            if (!good || one == 0) {
                break;
            }
            got += one;
            if (into[got - 1] == *stopAt) {
                break;
            }
        }
    }
    advance();
    // A reply counts as ended only when every piece is used up; it is then popped.
    ended = piece_ >= replies_.front().pieces.size();
    if (ended) {
        dropFront();
    }
    return good;
}

}  // namespace kelvra::sim::vxi11
