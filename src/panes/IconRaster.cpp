/*
 * Turns a parsed BMP into a top-row-first RGB raster, sizes it for a list row, and rescales it so
 * that dark pixels win. decodeBitmap checks the header for compression, works out the
 * 4-byte-padded row stride, and walks the stored rows in display order. For each pixel it calls
 * pixelOf, which unpacks the pixel by bit count and resolves palette indices through tableColor.
 * iconDrawSize and stretchBlackOnWhite do not depend on decoding, but a caller uses them
 * afterwards to size and scale the decoded raster.
 */
#include "panes/IconRaster.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

namespace kelvra {

namespace {

// Counted from the start of the information header, after the 4-byte size, 4-byte width, 4-byte
// height, 2-byte planes and 2-byte bit count fields.
constexpr std::size_t kCompressionField = 16;  // inside an information header
constexpr std::uint32_t kUncompressed = 0;

// Little-endian read; the caller must make sure that `at + 3` is inside `b`. For example, the
// bytes 01 02 00 00 read as 513.
std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool isUncompressed(const BitmapInfo& info) {
    // A header shorter than 20 bytes cannot hold the whole field, so it is treated as uncompressed
    // rather than read past its end.
    if (info.coreHeader || info.header.size() < kCompressionField + 4) {
        return true;  // a core or short header has no compression field
    }
    return readU32(info.header, kCompressionField) == kUncompressed;
}

Rgb tableColor(const BitmapInfo& info, std::uint32_t index) {
    // Core headers store 3-byte blue-green-red entries; the other headers add a fourth, unused
    // byte to each entry.
    const std::size_t entry = info.coreHeader ? 3 : 4;
    // Both limits apply: the declared colour count and the bytes actually present. Failing either
    // gives the default Rgb, which is black. For example, with colorCount 2, index 5 reads as
    // black.
    if (index >= info.colorCount || (index + 1) * entry > info.colorTable.size()) {
        return {};
    }
    const std::uint8_t* c = info.colorTable.data() + index * entry;
    return {c[2], c[1], c[0]};  // stored blue, green, red
}

// `row` is one stored row and `x` is less than the width; decodeBitmap's size check guarantees
// that the row holds every pixel.
Rgb pixelOf(const BitmapInfo& info, std::span<const std::uint8_t> row, std::int32_t x) {
    const std::size_t i = static_cast<std::size_t>(x);
    switch (info.bitCount) {
        case 1:
            // The most significant bit is the leftmost pixel. For x = 10 this reads byte 1 shifted
            // right by 5.
            return tableColor(info, (row[i / 8] >> (7 - i % 8)) & 0x01);
        case 4:
            // The high nibble holds the left pixel. For x = 3 this reads byte 1, low nibble.
            return tableColor(info, (row[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0F);
        case 8:
            return tableColor(info, row[i]);
        case 16: {
            // The two bytes are little-endian; bit 15 is masked off by the 5-bit extraction.
            const unsigned v = static_cast<unsigned>(row[i * 2] | (row[i * 2 + 1] << 8));
            const auto five = [](unsigned bits) {
                // Each 5-bit channel is widened by a shift of 3, so full intensity 31 becomes 248,
                // not 255.
                return static_cast<std::uint8_t>((bits & 0x1F) << 3);
            };
            // Red comes from bits 10–14, green from bits 5–9 and blue from bits 0–4.
            return {five(v >> 10), five(v >> 5), five(v)};
        }
        case 24:
            // The bytes are stored blue, green, red, so they are reversed here.
            return {row[i * 3 + 2], row[i * 3 + 1], row[i * 3]};
        case 32:
            // The fourth byte of each pixel is not read.
            return {row[i * 4 + 2], row[i * 4 + 1], row[i * 4]};
        default:
            // Any other bit count draws black.
            return {};
    }
}

}  // namespace

Raster decodeBitmap(const BitmapInfo& info) {
    Raster raster;
    // A negative height is allowed because it marks top-down storage; a zero height or a
    // non-positive width gives an empty raster.
    if (!info.valid || info.width <= 0 || info.height == 0 || !isUncompressed(info)) {
        return raster;
    }
    const std::int32_t width = info.width;
    const bool topDown = info.height < 0;
    const std::int32_t height = topDown ? -std::int32_t{info.height} : info.height;
    // Each stored row is padded to a multiple of 4 bytes. For example, width 10 at 4 bits is 40
    // bits, so (40+31)/32 = 2 words, which is 8 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * info.bitCount + 31) / 32 * 4;
    // Every row must be fully present; this check keeps every later subspan and pixelOf read in
    // bounds.
    if (rowBytes * static_cast<std::size_t>(height) > info.bits.size()) {
        return raster;
    }
    raster.width = width;
    raster.height = height;
    raster.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        // Stored rows run bottom to top unless the height is negative.
        const std::int32_t stored = topDown ? y : height - 1 - y;
        const std::span<const std::uint8_t> row =
            info.bits.subspan(static_cast<std::size_t>(stored) * rowBytes, rowBytes);
        for (std::int32_t x = 0; x < width; ++x) {
            // The same y*width+x layout that Raster::at reads.
            raster.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)] = pixelOf(info, row, x);
        }
    }
    return raster;
}

IconSize iconDrawSize(const BitmapInfo& info, std::int32_t rowHeight) {
    // Leaves one free pixel above and one below the icon. For example, rowHeight 18 gives a drawn
    // height of 16.
    const std::int32_t height = rowHeight - 2;
    const std::int32_t sourceHeight = info.height < 0 ? -std::int32_t{info.height} : info.height;
    if (!info.valid || height <= 0 || info.width <= 0 || sourceHeight == 0) {
        return {};
    }
    // Computed in double, then truncated. For example, a 20-wide, 32-high picture (or one with
    // height −32) in an 18-pixel row gives 16*20/32 = 10 pixels wide.
    const double width = static_cast<double>(height) * info.width / sourceHeight;
    return {static_cast<std::int32_t>(width), height};
}

Raster stretchBlackOnWhite(const Raster& source, std::int32_t width, std::int32_t height) {
    Raster target;
    if (source.empty() || width <= 0 || height <= 0) {
        return target;
    }
    target.width = width;
    target.height = height;
    target.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Source span [first, last) of target cell `d` along an axis of `from` source pixels.
    const auto span = [](std::int32_t d, std::int32_t from, std::int32_t to) {
        // Uses 64-bit arithmetic so that d*from cannot overflow. For example, shrinking 32 source
        // pixels to 16 gives cell 3 the span [6, 8).
        const auto first = static_cast<std::int32_t>(static_cast<std::int64_t>(d) * from / to);
        const auto last = static_cast<std::int32_t>(static_cast<std::int64_t>(d + 1) * from / to);
        // When growing, last can equal first. For example, from 16 to 32, cell 4 gives [2, 2).
        // Widening that to [2, 3) makes every cell read at least one source pixel.
        return std::pair{first, std::max(last, first + 1)};
    };
    for (std::int32_t y = 0; y < height; ++y) {
        const auto [y0, y1] = span(y, source.height, height);
        for (std::int32_t x = 0; x < width; ++x) {
            const auto [x0, x1] = span(x, source.width, width);
            // Starts at white, with all bits set, so the bitwise AND below leaves only the bits
            // common to every covered source pixel.
            Rgb combined{255, 255, 255};
            for (std::int32_t sy = y0; sy < y1; ++sy) {
                for (std::int32_t sx = x0; sx < x1; ++sx) {
                    const Rgb p = source.at(sx, sy);
                    // The AND is per channel, so any black source pixel makes the cell black.
                    // Mixed greys combine bitwise, not by minimum: 200 & 100 gives 64.
                    combined = {static_cast<std::uint8_t>(combined.red & p.red),
                                static_cast<std::uint8_t>(combined.green & p.green),
                                static_cast<std::uint8_t>(combined.blue & p.blue)};
                }
            }
            target.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)] = combined;
        }
    }
    return target;
}

}  // namespace kelvra
