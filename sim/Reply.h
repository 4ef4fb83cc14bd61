#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/HostFile.h"

namespace kelvra::sim {

// One piece of what goes back to the client: text, then, when `file` is open, `fileBytes` bytes
// read from it (the data of a block), sent as they are read rather than held in memory.
struct ReplyPiece {
    std::string text;
    hostfile::Descriptor file;
    std::uint64_t fileBytes = 0;
};

// The answer to one message: the units' answers joined with ";" and ended by a line feed. Empty
// when no unit answered; then nothing at all is sent.
struct Reply {
    std::vector<ReplyPiece> pieces;

    bool empty() const { return pieces.empty(); }
    std::uint64_t size() const {
        std::uint64_t total = 0;
        for (const ReplyPiece& piece : pieces) {
            total += piece.text.size() + (piece.file.isOpen() ? piece.fileBytes : 0);
        }
        return total;
    }
};

}  // namespace kelvra::sim
