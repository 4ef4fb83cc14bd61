#include "panes/Bitmap.h"

#include <cstddef>
#include <cstdint>

namespace kelvra {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderMin = 16;
constexpr std::uint32_t kColorsUsedHeaderMin = 36;  // the header reaches the colours-used field

std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Entries of a full colour table for a depth, cut to 16 bits as the descriptor holds it.
std::uint16_t fullTable(std::uint16_t bitCount) {
    return bitCount < 16 ? static_cast<std::uint16_t>(1u << bitCount) : 0;
}

bool isDrawableDepth(std::uint16_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

}  // namespace

BitmapInfo parseBitmap(std::span<const std::uint8_t> bytes) {
    BitmapInfo info;
    if (bytes.size() < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
        return {};
    }
    const std::uint32_t headerSize = readU32(bytes, 14);
    const std::uint32_t bitsOffset = readU32(bytes, 10);
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderMin) {
        return {};
    }
    // Every field read below lies inside the declared header, so the header must be present.
    if (headerSize > bytes.size() - kFileHeaderSize) {
        return {};
    }

    std::size_t tableEntrySize = 4;
    if (headerSize == kCoreHeaderSize) {
        info.width = static_cast<std::int16_t>(readU16(bytes, 18));
        info.height = static_cast<std::int16_t>(readU16(bytes, 20));
        info.bitCount = readU16(bytes, 24);
        info.colorCount = info.bitCount == 24 ? 0 : fullTable(info.bitCount);
        info.coreHeader = true;
        tableEntrySize = 3;
    } else {
        info.width = static_cast<std::int16_t>(readU32(bytes, 18) & 0xFFFF);
        info.height = static_cast<std::int16_t>(readU32(bytes, 22) & 0xFFFF);
        info.bitCount = readU16(bytes, 28);
        if (headerSize >= kColorsUsedHeaderMin) {
            info.colorCount = static_cast<std::uint16_t>(readU32(bytes, 46) & 0xFFFF);
            if (info.colorCount == 0 && info.bitCount != 24) {
                info.colorCount = fullTable(info.bitCount);
            }
        } else {
            info.colorCount = info.bitCount == 24 ? 0 : fullTable(info.bitCount);
        }
    }

    // A picture is only usable when its colour table and all its pixel rows are inside the
    // bytes; anything else would have the blit read past the end.
    if (info.width <= 0 || info.height == 0 || !isDrawableDepth(info.bitCount)) {
        return {};
    }
    const std::size_t tableOffset = kFileHeaderSize + headerSize;
    const std::size_t tableSize = static_cast<std::size_t>(info.colorCount) * tableEntrySize;
    if (tableSize > bytes.size() - tableOffset || bitsOffset > bytes.size()) {
        return {};
    }
    const std::size_t rowBytes =
        (static_cast<std::size_t>(info.width) * info.bitCount + 31) / 32 * 4;
    const std::size_t rows = static_cast<std::size_t>(info.height < 0 ? -info.height : info.height);
    if (rowBytes * rows > bytes.size() - bitsOffset) {
        return {};
    }

    info.header = bytes.subspan(kFileHeaderSize, headerSize);
    info.colorTable = bytes.subspan(tableOffset, tableSize);
    info.bits = bytes.subspan(bitsOffset);
    info.valid = true;
    return info;
}

}  // namespace kelvra
