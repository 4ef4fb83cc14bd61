/*
 * Checks BMP parsing in two ways: every embedded row icon must parse with the expected size,
 * depth, header length and pixel offset, and a table of generated BMPs, some cut short or with one
 * byte overwritten, must be accepted or refused as listed. The icon test also checks that the set
 * returned by loadRowIcons points into the same bytes as a fresh parse. makeBmp, withByte and cut
 * build the generated inputs, and ParseBitmapTable compares the parsed fields against each case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "panes/Bitmap.h"
#include "panes/RowIcons.h"
#include "resources/EmbeddedResources.h"

namespace kelvra {
namespace {

struct IconCase {
    RowIcon icon;
    std::int16_t width;
    std::int16_t height;
    std::uint16_t bitCount;
};

class RowIconTable : public testing::TestWithParam<IconCase> {};

TEST_P(RowIconTable, IsAnEmbeddedBmpOfTheRightSizeAndDepth) {
    const IconCase& c = GetParam();
    const auto bytes = embeddedResource(rowIconFileName(c.icon));
    ASSERT_FALSE(bytes.empty()) << rowIconFileName(c.icon);
    // Each icon must be smaller than one mebibyte (1 << 20 bytes).
    EXPECT_LT(bytes.size(), 1u << 20);
    const BitmapInfo info = parseBitmap(bytes);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitCount, c.bitCount);
    EXPECT_EQ(info.header.size(), 40u);
    const bool paletted = c.bitCount == 4;
    EXPECT_EQ(info.colorCount, paletted ? 16 : 0);
    EXPECT_EQ(info.colorTable.size(), paletted ? 64u : 0u);
    // The pixel offset is the 14-byte file header plus the 40-byte information header, which gives
    // 54. A 4-bit icon adds 16 table entries of 4 bytes, so 54 + 64 = 118.
    EXPECT_EQ(info.bits.data() - bytes.data(), paletted ? 118 : 54);
    // This compares pointers, not contents: the loaded icon set must refer to the same embedded
    // bytes that this parse looked at.
    EXPECT_EQ(loadRowIcons()[static_cast<std::size_t>(c.icon)].bits.data(), info.bits.data());
}

INSTANTIATE_TEST_SUITE_P(Icons, RowIconTable,
                         testing::Values(IconCase{RowIcon::Path, 32, 24, 4},
                                         IconCase{RowIcon::PathInactive, 32, 24, 4},
                                         IconCase{RowIcon::Drive, 16, 9, 4},
                                         IconCase{RowIcon::DriveInactive, 16, 9, 4},
                                         IconCase{RowIcon::Folder, 16, 13, 24},
                                         IconCase{RowIcon::FolderSelected, 16, 13, 24},
                                         IconCase{RowIcon::FolderInactive, 16, 13, 4},
                                         IconCase{RowIcon::File, 16, 16, 24},
                                         IconCase{RowIcon::FileSelected, 16, 16, 24},
                                         IconCase{RowIcon::FileInactive, 16, 16, 4}));

// Blue, green, red of the top-left pixel of a 24-bit bottom-up icon.
std::vector<int> topLeftRgb(const BitmapInfo& info) {
    // Pixel rows are padded to a multiple of four bytes. A 16-pixel row is 48 bytes and needs no
    // padding, while 13 pixels would give (39 + 3) / 4 * 4 = 40.
    const std::size_t stride = (static_cast<std::size_t>(info.width) * 3 + 3) / 4 * 4;
    // In a bottom-up image the top row is stored last. For a 16 by 13 icon it starts at 48 * 12 =
    // 576.
    const std::size_t at = stride * static_cast<std::size_t>(info.height - 1);
    // The three bytes are read last to first, so the vector holds them in the reverse of their
    // stored order, which is the order the highlight value below uses.
    return {info.bits[at + 2], info.bits[at + 1], info.bits[at]};
}

TEST(RowIcons, SelectedIconsHaveTheHighlightBehindThemAndThePlainOnesWhite) {
    const RowIconSet icons = loadRowIcons();
    const std::vector<int> white{255, 255, 255};
    // These are the same values that paneColor gives for kColorHighlight in the paint tests.
    const std::vector<int> highlight{175, 214, 255};
    for (RowIcon plain : {RowIcon::Folder, RowIcon::File}) {
        EXPECT_EQ(topLeftRgb(icons[static_cast<std::size_t>(plain)]), white);
    }
    for (RowIcon selected : {RowIcon::FolderSelected, RowIcon::FileSelected}) {
        EXPECT_EQ(topLeftRgb(icons[static_cast<std::size_t>(selected)]), highlight);
    }
}

// A BMP with the given header size, width, height and depth, its colour table and pixel rows
// all present.
std::vector<std::uint8_t> makeBmp(std::uint32_t headerSize, std::int32_t width, std::int32_t height,
                                  std::uint16_t bitCount, std::uint32_t colorsUsed = 0) {
    // Writes the low n bytes of v at position at, lowest byte first.
    auto put = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    // A 12-byte header is the core form: 16-bit width and height, and 3-byte colour table entries
    // instead of 4.
    const bool core = headerSize == 12;
    // An explicit colour count wins. Otherwise depths up to 8 bits get 2^bitCount entries (16 for
    // 4 bits) and deeper images get none.
    std::size_t entries = colorsUsed != 0 ? colorsUsed : (bitCount <= 8 ? 1u << bitCount : 0);
    const std::size_t table = entries * (core ? 3 : 4);
    // For a 40-byte header at 4 bits this is 14 + 40 + 64 = 118.
    const std::size_t offset = 14 + headerSize + table;
    // Bits per row are rounded up to whole 32-bit words. Width 3 at 1 bit gives (3 + 31) / 32 * 4
    // = 4 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    // A negative height marks a top-down image, so the number of rows is its absolute value.
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    std::vector<std::uint8_t> b(offset + stride * rows, 0);
    b[0] = 'B';
    b[1] = 'M';
    put(b, 2, static_cast<std::uint32_t>(b.size()), 4);
    put(b, 10, static_cast<std::uint32_t>(offset), 4);
    put(b, 14, headerSize, 4);
    if (core) {
        put(b, 18, static_cast<std::uint32_t>(width), 2);
        put(b, 20, static_cast<std::uint32_t>(height), 2);
        put(b, 22, 1, 2);
        put(b, 24, bitCount, 2);
    } else {
        put(b, 18, static_cast<std::uint32_t>(width), 4);
        put(b, 22, static_cast<std::uint32_t>(height), 4);
        put(b, 26, 1, 2);
        put(b, 28, bitCount, 2);
        // The colours-used field at bytes 46 to 49 is written only when the header reaches that
        // far (14 + 36 = 50). A 16-byte header leaves it out, so the parser has to derive the
        // count from the depth.
        if (headerSize >= 36) {
            put(b, 46, colorsUsed, 4);
        }
    }
    return b;
}

struct ParseCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool valid;
    std::int16_t width;
    std::int16_t height;
    std::uint16_t bitCount;
    std::uint16_t colorCount;
};

class ParseBitmapTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseBitmapTable, ReadsTheHeaderItFinds) {
    const ParseCase& c = GetParam();
    const BitmapInfo info = parseBitmap(c.bytes);
    EXPECT_EQ(info.valid, c.valid);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitCount, c.bitCount);
    EXPECT_EQ(info.colorCount, c.colorCount);
    if (!c.valid) {
        EXPECT_TRUE(info.bits.empty());
        EXPECT_TRUE(info.header.empty());
    }
}

// Takes a copy, so each case changes its own buffer.
std::vector<std::uint8_t> withByte(std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> b, std::size_t size) {
    b.resize(size);
    return b;
}

// The refused cases each break one thing. Bytes 14, 17 and 13 are the low and high bytes of the
// header size and the high byte of the pixel offset. The 16-byte and 40-byte cuts end before the
// 54-byte headers do. The 100-byte cut ends inside the 64-byte colour table, and the 60-byte cut
// leaves a 24-bit 16 by 13 image six bytes of pixels. ShortInfoHeader reports 2 colours because 1
// bit gives 2^1 entries.
INSTANTIATE_TEST_SUITE_P(
    Headers, ParseBitmapTable,
    testing::Values(
        ParseCase{"Info4Bit", makeBmp(40, 16, 9, 4), true, 16, 9, 4, 16},
        ParseCase{"Info24Bit", makeBmp(40, 16, 13, 24), true, 16, 13, 24, 0},
        ParseCase{"ColorsUsedCounts", makeBmp(40, 8, 2, 8, 5), true, 8, 2, 8, 5},
        ParseCase{"TopDown", makeBmp(40, 4, -3, 24), true, 4, -3, 24, 0},
        ParseCase{"CoreHeader", makeBmp(12, 5, 7, 4), true, 5, 7, 4, 16},
        ParseCase{"ShortInfoHeader", makeBmp(16, 3, 2, 1), true, 3, 2, 1, 2},
        ParseCase{"NotBm", withByte(makeBmp(40, 16, 9, 4), 1, 'A'), false, 0, 0, 0, 0},
        ParseCase{"HeaderSize13", withByte(makeBmp(40, 16, 9, 4), 14, 13), false, 0, 0, 0, 0},
        ParseCase{"HeaderSize15", withByte(makeBmp(40, 16, 9, 4), 14, 15), false, 0, 0, 0, 0},
        ParseCase{"Empty", {}, false, 0, 0, 0, 0},
        ParseCase{"OnlyFileHeader", cut(makeBmp(40, 16, 9, 4), 16), false, 0, 0, 0, 0},
        ParseCase{"HeaderCut", cut(makeBmp(40, 16, 9, 4), 40), false, 0, 0, 0, 0},
        ParseCase{"TableCut", cut(makeBmp(40, 16, 9, 4), 100), false, 0, 0, 0, 0},
        ParseCase{"PixelsCut", cut(makeBmp(40, 16, 13, 24), 60), false, 0, 0, 0, 0},
        ParseCase{"HugeHeaderSize", withByte(makeBmp(40, 16, 9, 4), 17, 0x80), false, 0, 0, 0, 0},
        ParseCase{"BitsOffsetPastEnd", withByte(makeBmp(40, 16, 9, 4), 13, 0x7F), false, 0, 0, 0,
                  0},
        ParseCase{"ZeroWidth", makeBmp(40, 0, 9, 4), false, 0, 0, 0, 0},
        ParseCase{"OddDepth", makeBmp(40, 4, 4, 3), false, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kelvra
