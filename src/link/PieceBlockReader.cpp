#include "link/PieceBlockReader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace kelvra {

namespace {

// Room for the longest header piece: nine length digits and the NUL.
constexpr std::size_t kHeaderPiece = 10;

// The buffer holds the capacity plus one byte, so a NUL after `length` <= capacity always fits.
void terminate(std::span<char> buffer, std::uint32_t length) {
    buffer[length] = '\0';
}

}  // namespace

LinkStatus readBlockInPieces(const PieceReader& readPiece, std::span<char> buffer,
                             std::uint32_t& length, BlockInfo& info) {
    info = BlockInfo{};
    length = 0;
    if (buffer.size() < 2) {
        return LinkDone;  // no room for even one byte besides the NUL
    }
    const auto capacity = static_cast<std::uint32_t>(
        std::min<std::size_t>(buffer.size() - 1, std::numeric_limits<std::uint32_t>::max()));

    std::array<char, kHeaderPiece> header{};
    std::uint32_t n = 0;
    LinkStatus status = readPiece(std::span<char>(header).first(3), n);
    if (status != LinkDone) {
        return status;
    }
    if (n < 2) {
        // The reply was one byte, or nothing at all.
        std::copy_n(header.begin(), n, buffer.begin());
        length = n;
        terminate(buffer, length);
        return LinkDone;
    }

    if (header[0] != '#') {
        // Not a block (an error text, say): the reply comes back whole, up to the capacity.
        const std::uint32_t start = std::min<std::uint32_t>(2, capacity);
        std::copy_n(header.begin(), start, buffer.begin());
        std::uint32_t rest = 0;
        if (capacity > 2) {
            status = readPiece(buffer.subspan(2, capacity - 1), rest);
        }
        length = start + std::min(rest, capacity - start);
        if (status == LinkDone) {
            terminate(buffer, length);
        }
        return status;
    }

    const char countDigit = header[1];
    const std::uint32_t digits =
        countDigit >= '0' && countDigit <= '9' ? static_cast<std::uint32_t>(countDigit - '0') : 0;
    header.fill('\0');
    n = 0;
    if (digits > 0) {
        status = readPiece(std::span<char>(header).first(digits + 1), n);
        if (status != LinkDone) {
            return status;
        }
    }
    if (n < digits) {
        // The reply ended inside the length digits: hand back what came, as text.
        const std::string text = std::string{'#', countDigit} + std::string(header.data(), n);
        length = std::min(static_cast<std::uint32_t>(text.size()), capacity);
        std::copy_n(text.begin(), length, buffer.begin());
        terminate(buffer, length);
        return LinkDone;
    }

    // A count digit of 0 or a non-digit anywhere is no header: the rest is read and dropped.
    BlockHeaderParser parser;
    parser.reset();
    BlockHeaderParser::Feed result = parser.feed(countDigit);
    for (std::uint32_t i = 0; i < n && result == BlockHeaderParser::Feed::NeedMore; ++i) {
        result = parser.feed(header[i]);
    }
    std::uint32_t announced = 0;
    if (result == BlockHeaderParser::Feed::Complete) {
        info.isBlock = true;
        info.announced = parser.length();
        announced = parser.length();
    }
    std::uint32_t received = 0;
    status = readPiece(buffer.first(capacity + std::size_t{1}), received);
    length = std::min({received, announced, capacity});
    if (status == LinkDone) {
        terminate(buffer, length);
    }
    return status;
}

}  // namespace kelvra
