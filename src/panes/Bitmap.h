#pragma once

#include <cstdint>
#include <span>

namespace kelvra {

// Descriptor of one BMP picture held in memory. The spans point into the bytes that were parsed,
// which must outlive the descriptor (the row icons are compiled into the program).
struct BitmapInfo {
    bool valid = false;
    std::int16_t width = 0;
    std::int16_t height = 0;  // negative: rows stored top-down
    std::uint16_t bitCount = 0;
    std::uint16_t colorCount = 0;
    std::span<const std::uint8_t> header;      // the information header, its declared size
    std::span<const std::uint8_t> colorTable;  // colorCount entries (3 bytes each after a
                                               // 12-byte core header, else 4: blue, green, red, 0)
    std::span<const std::uint8_t> bits;        // pixel data, bottom row first, rows padded to 4
    bool coreHeader = false;                   // 12-byte header: 3-byte colour table entries
};

// Reads the descriptor of a BMP file ("BM", file header, then a core header of 12 bytes or an
// information header of 16 bytes or more). Anything that does not fit inside `bytes` (header,
// colour table, pixel rows) leaves the descriptor invalid, so a damaged picture is never drawn.
BitmapInfo parseBitmap(std::span<const std::uint8_t> bytes);

}  // namespace kelvra
