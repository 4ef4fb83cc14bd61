/*
 * Holds the out-of-line parts of the frame protocol. It picks the socket path both sides use, and
 * FrameReader::next turns bytes arriving in chunks of any size into frame pieces.
 */
#include "BusProtocol.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace kelvra::sim::gpibbus {

// The environment variable wins when it is set and non-empty. XDG_RUNTIME_DIR is used only when it
// is an absolute path. Otherwise the path carries the user id, so users on one host get separate
// sockets.
std::string defaultSocketPath() {
    const char* named = std::getenv(kSocketVariable);
    if (named != nullptr && named[0] != '\0') {
        return named;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/vnasim-gpib.sock";
    }
    return "/tmp/vnasim-gpib-" + std::to_string(::getuid()) + ".sock";
}

// State persists between calls: a header may arrive over several calls and is collected in header_
// until all five bytes are there.
bool FrameReader::next(std::span<const std::uint8_t>& bytes, Piece& piece, bool& broken) {
    broken = false;
    while (!bytes.empty()) {
        if (!inFrame_) {
            const std::size_t take = std::min(kHeaderBytes - headerHave_, bytes.size());
            std::copy_n(bytes.begin(), take, header_.begin() + headerHave_);
            headerHave_ += take;
            bytes = bytes.subspan(take);
            if (headerHave_ < kHeaderBytes) {
                return false;
            }
            headerHave_ = 0;
            kind_ = static_cast<FrameKind>(header_[0]);
            left_ = readLength(std::span<const std::uint8_t, 4>(header_.data() + 1, 4));
            // Any header that validHeader rejects sets broken, and both callers then end the
            // connection.
            if (!validHeader(kind_, left_)) {
                broken = true;
                return false;
            }
            inFrame_ = true;
            smallHave_ = 0;
            // Only Cleared may have an empty payload, so it is delivered straight from its header.
            if (left_ == 0) {
                inFrame_ = false;
                piece = Piece{kind_, {}, true};
                return true;
            }
        }
        // Data payloads are not copied. The piece points into the caller's bytes, so it is valid
        // only until they are reused, and one frame may yield several pieces.
        if (kind_ == FrameKind::Data || kind_ == FrameKind::DataEnd) {
            const std::size_t take = std::min<std::size_t>(left_, bytes.size());
            left_ -= static_cast<std::uint32_t>(take);
            inFrame_ = left_ > 0;
            piece = Piece{kind_, bytes.first(take), left_ == 0};
            bytes = bytes.subspan(take);
            return true;
        }
        // Control payloads, at most four bytes, are gathered in small_ and handed out only when
        // complete.
        const std::size_t take = std::min<std::size_t>(left_, bytes.size());
        std::copy_n(bytes.begin(), take, small_.begin() + smallHave_);
        smallHave_ += take;
        left_ -= static_cast<std::uint32_t>(take);
        bytes = bytes.subspan(take);
        if (left_ == 0) {
            inFrame_ = false;
            piece = Piece{kind_, std::span<const std::uint8_t>(small_.data(), smallHave_), true};
            return true;
        }
    }
    return false;
}

}  // namespace kelvra::sim::gpibbus
