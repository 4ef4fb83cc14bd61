/*
 * Tests how a pane turns its FileEntryList into per-row paint plans through planRows, using
 * 16-pixel rows and 8-pixel columns. A PaneView connected to a RecordingSurface supplies the
 * window size and horizontal scrolling that the plans depend on. Each plan gives a row's colour,
 * icon, highlight and positions. The file also tests the palette, how icons are sized to a row,
 * how BMPs are decoded into top-first rasters, and how stretchBlackOnWhite scales them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RecordingSurface.h"
#include "panes/IconRaster.h"
#include "panes/PanePaint.h"
#include "panes/PaneView.h"

namespace kelvra {
namespace {

constexpr std::int32_t kRowHeight = 16;
constexpr std::int32_t kCharWidth = 8;

// A folder listing as the windows show it: the Path row, a folder, two files; and a drive list.
class PanePaintTest : public ::testing::Test {
  protected:
    // 800 by 320 pixels gives 20 rows of 16 pixels and 100 columns of 8 pixels.
    PanePaintTest() { view.resizeView(800, 20 * kRowHeight); }

    void listFolder() {
        list.resetList();
        add("C:\\data\\*", kRowCodePath);
        add("logs", kRowCodeFolder);
        add("a.s2p", kRowCodeFile);
        add("long_name.s2p", kRowCodeFile);
    }
    void add(const std::string& text, RowCode code) {
        list.appendText(text, code);
        list.finishRow();
    }
    std::vector<RowPaint> plan() const { return planRows(list, kRowHeight, kCharWidth); }

    FileEntryList list{true};
    test::RecordingSurface surface;
    PaneView view{list, surface, kRowHeight, kCharWidth};
};

TEST_F(PanePaintTest, ASelectedFileIsHighlightedOnlyInTheActiveWindow) {
    listFolder();
    list.clickRow(2, 0);
    struct Case {
        bool inactive;
        int color;
        bool highlighted;
        RowIcon icon;
    };
    for (const Case c : {Case{false, kColorText, true, RowIcon::FileSelected},
                         Case{true, kColorInactive, false, RowIcon::FileInactive}}) {
        // Only the inactive flag changes between the two passes. The same selected file loses its
        // highlight and its selected icon when the window is inactive.
        list.setInactive(c.inactive);
        const RowPaint row = plan()[2];
        EXPECT_EQ(row.textColor, c.color) << c.inactive;
        EXPECT_EQ(row.highlighted, c.highlighted) << c.inactive;
        EXPECT_EQ(row.icon, c.icon) << c.inactive;
    }
}

TEST_F(PanePaintTest, EachKindHasItsColourIconAndIndent) {
    listFolder();
    list.clickRow(1, 0);
    const std::vector<RowPaint> rows = plan();
    ASSERT_EQ(rows.size(), 4u);
    // With the window active, the path row uses colour 5, folders 3 and drives 4.
    EXPECT_EQ(rows[0].textColor, 5);
    EXPECT_EQ(rows[0].icon, RowIcon::Path);
    EXPECT_EQ(rows[1].textColor, 3);
    EXPECT_EQ(rows[1].icon, RowIcon::FolderSelected);
    EXPECT_EQ(rows[3].icon, RowIcon::File);
    EXPECT_FALSE(rows[3].highlighted);
    for (const RowPaint& row : rows) {
        EXPECT_EQ(row.indentColumns, 3);
        // Every row kind here indents its name 3 columns, which is 24 pixels.
        EXPECT_EQ(row.nameX, 3 * kCharWidth);
        EXPECT_EQ(row.top, row.row * kRowHeight);
    }
    // The highlight ends with the name, not at the window's edge.
    EXPECT_EQ(rows[1].indentX, 0);
    // "logs" has 4 characters, so the highlight ends at (3 + 4) * 8 = 56 pixels.
    EXPECT_EQ(rows[1].highlightRight, (3 + 4) * kCharWidth);

    list.resetList();
    add("[C:] SYSTEM", kRowCodeDrive);
    list.setInactive(true);
    const RowPaint drive = plan().at(0);
    EXPECT_EQ(drive.textColor, kColorInactive);
    EXPECT_EQ(drive.icon, RowIcon::DriveInactive);
    // Drive names are indented 4 columns, which is 32 pixels.
    EXPECT_EQ(drive.nameX, 4 * kCharWidth);
    list.setInactive(false);
    EXPECT_EQ(plan().at(0).textColor, 4);
}

TEST_F(PanePaintTest, ScrolledRightNoIconIsDrawnAndNamesMoveLeft) {
    // 40 / 8 = 5 columns, so the rows are wider than the window and can scroll horizontally.
    view.resizeView(40, 20 * kRowHeight);  // five columns
    listFolder();
    list.clickRow(3, 0);
    view.scrollHorizontal(ScrollRequest::LineForward);
    ASSERT_EQ(list.viewState().hScrollPos, 1);
    for (const RowPaint& row : plan()) {
        EXPECT_FALSE(row.icon.has_value()) << row.name;
        // One column of scroll moves the indent start to -8 pixels and the name to (3 - 1) * 8 =
        // 16 pixels. No row draws an icon once the view has scrolled.
        EXPECT_EQ(row.indentX, -kCharWidth);
        EXPECT_EQ(row.nameX, 2 * kCharWidth);
    }
    // Row 3 is "long_name.s2p", 13 characters, so the highlight ends at (2 + 13) * 8 = 120 pixels.
    EXPECT_EQ(plan()[3].highlightRight, (2 + 13) * kCharWidth);
}

TEST_F(PanePaintTest, VisibleRowsAndOneMoreAreDrawnAndEmptyRowsAreSkipped) {
    list.resetList();
    for (int i = 0; i < 30; ++i) {
        add("F" + std::to_string(i), kRowCodeFile);
    }
    EXPECT_EQ(plan().size(), 21u);  // 20 that fit and the partly visible one below
    list.resetList();
    add("A", kRowCodeFile);
    list.finishRow();  // a row given no text
    add("B", kRowCodeFile);
    const std::vector<RowPaint> rows = plan();
    ASSERT_EQ(rows.size(), 2u);
    // The row without text gets no plan, and the row after it keeps its real index of 2.
    EXPECT_EQ(rows[1].row, 2);
}

TEST(PanePalette, ColoursByIndexAndAFallbackOutsideThePalette) {
    EXPECT_EQ(paneColor(kColorHighlight), (Rgb{175, 214, 255}));
    EXPECT_EQ(paneColor(kColorInactive), (Rgb{128, 128, 128}));
    EXPECT_EQ(paneColor(4), (Rgb{64, 0, 64}));
    // Index 13 and index -1 both fall outside the palette and come back black.
    EXPECT_EQ(paneColor(13), (Rgb{0, 0, 0}));
    EXPECT_EQ(paneColor(-1), (Rgb{0, 0, 0}));
}

TEST(RowIconPictures, TheTenIconsDrawOneRowHighLessTwoPixels) {
    const RowIconSet icons = loadRowIcons();
    struct Case {
        RowIcon icon;
        std::int32_t width;
    };
    // An icon is drawn 2 pixels less than the row height, 14 here, with its width scaled by 14 /
    // height and rounded down. Path 32 by 24 gives 18, drive 16 by 9 gives 24, folder 16 by 13
    // gives 17, and file 16 by 16 gives 14.
    const Case cases[] = {{RowIcon::Path, 18},   {RowIcon::PathInactive, 18},
                          {RowIcon::Drive, 24},  {RowIcon::DriveInactive, 24},
                          {RowIcon::Folder, 17}, {RowIcon::FolderSelected, 17},
                          {RowIcon::File, 14},   {RowIcon::FileInactive, 14}};
    for (const Case& c : cases) {
        const BitmapInfo& info = icons[static_cast<std::size_t>(c.icon)];
        EXPECT_EQ(iconDrawSize(info, 16), (IconSize{c.width, 14})) << static_cast<int>(c.icon);
        const Raster raster = decodeBitmap(info);
        EXPECT_EQ(raster.width, info.width);
        EXPECT_EQ(raster.height, info.height);
    }
    // Within its indent cells at an 8-pixel column width.
    EXPECT_LE(iconDrawSize(icons[static_cast<std::size_t>(RowIcon::Drive)], 16).width, 4 * 8);
    // A row height of 2 leaves no height to draw in, and an unparsed bitmap has no size, so both
    // give an empty size.
    EXPECT_EQ(iconDrawSize(icons[0], 2), IconSize{});
    EXPECT_EQ(iconDrawSize(BitmapInfo{}, 16), IconSize{});
}

// A BMP file in memory: information header of 40 bytes, colour table, rows as given.
std::vector<std::uint8_t> bmp(std::int32_t width, std::int32_t height, std::uint16_t bits,
                              const std::vector<std::uint8_t>& table,
                              const std::vector<std::uint8_t>& pixels,
                              std::uint32_t compression = 0, std::uint32_t colorsUsed = 0) {
    std::vector<std::uint8_t> b;
    const auto u16 = [&](std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // The pixels start after the 14-byte file header, the 40-byte information header and the
    // colour table.
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(table.size());
    b.push_back('B');
    b.push_back('M');
    u32(offset + static_cast<std::uint32_t>(pixels.size()));
    u32(0);
    u32(offset);
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(bits);
    u32(compression);
    u32(static_cast<std::uint32_t>(pixels.size()));
    // These two fields are the resolution fields, which the tests never check.
    u32(2835);
    u32(2835);
    u32(colorsUsed);
    u32(0);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Each stored pixel is blue, green, red, so the bytes 0, 0, 255 are red. Two pixels take 6 bytes,
// padded to 8 per row. With a positive height the second stored row is the top, so at(x, 0) reads
// from it.
TEST(RowIconPictures, PixelsComeOutTopRowFirstInRedGreenBlue) {
    // Two rows of two 24-bit pixels, padded to four bytes, stored bottom row first.
    const std::vector<std::uint8_t> rows = {
        0,   0, 255, 0, 255, 0, 0, 0,  // bottom: red, green
        255, 0, 0,   9, 9,   9, 0, 0,  // top: blue, grey
    };
    const std::vector<std::uint8_t> bottomUp = bmp(2, 2, 24, {}, rows);
    const Raster up = decodeBitmap(parseBitmap(bottomUp));
    ASSERT_EQ(up.pixels.size(), 4u);
    EXPECT_EQ(up.at(0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(up.at(1, 0), (Rgb{9, 9, 9}));
    EXPECT_EQ(up.at(0, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(up.at(1, 1), (Rgb{0, 255, 0}));

    const std::vector<std::uint8_t> topDown = bmp(2, -2, 24, {}, rows);
    const Raster down = decodeBitmap(parseBitmap(topDown));
    ASSERT_EQ(down.height, 2);
    // With the height negated, the first stored row (red, green) becomes the top.
    EXPECT_EQ(down.at(0, 0), (Rgb{255, 0, 0}));
}

TEST(RowIconPictures, ColourTableIndicesCompressionAndShortTables) {
    // 4 bits a pixel, two colours in the table: index 1 is yellow, index 5 lies past the table.
    const std::vector<std::uint8_t> table = {0, 0, 0, 0, 0, 255, 255, 0};
    // 0x15 holds two 4-bit pixels, the high nibble first: index 1, then index 5.
    const std::vector<std::uint8_t> pixels = {0x15, 0, 0, 0};
    // A colours-used value of 2 limits the table to the two 4-byte entries. Entry 1, stored as 0,
    // 255, 255, 0, decodes to yellow.
    const std::vector<std::uint8_t> indexed = bmp(2, 1, 4, table, pixels, 0, 2);
    const Raster raster = decodeBitmap(parseBitmap(indexed));
    ASSERT_EQ(raster.pixels.size(), 2u);
    EXPECT_EQ(raster.at(0, 0), (Rgb{255, 255, 0}));
    EXPECT_EQ(raster.at(1, 0), (Rgb{0, 0, 0}));

    // A run-length picture is not drawn rather than drawn as garbage.
    const std::vector<std::uint8_t> compressed = bmp(2, 1, 4, table, pixels, 2, 2);
    // The header still parses with compression 2. Only decoding refuses it.
    ASSERT_TRUE(parseBitmap(compressed).valid);
    EXPECT_TRUE(decodeBitmap(parseBitmap(compressed)).empty());
    EXPECT_TRUE(decodeBitmap(BitmapInfo{}).empty());
}

TEST(RowIconPictures, ShrinkingKeepsDarkLinesAndGrowingRepeatsPixels) {
    const Rgb w{255, 255, 255};
    const Rgb k{0, 0, 0};
    // A thin black column at x 1 of a 4 by 2 picture survives halving the width.
    const Raster line{4, 2, {w, k, w, w, w, k, w, w}};
    // Halving both sides maps each 2 by 2 block to one pixel, and a block holding any black stays
    // black, so the thin line survives.
    const Raster half = stretchBlackOnWhite(line, 2, 1);
    ASSERT_EQ(half.pixels.size(), 2u);
    EXPECT_EQ(half.at(0, 0), k);
    EXPECT_EQ(half.at(1, 0), w);

    const Raster pair{2, 1, {k, Rgb{10, 20, 30}}};
    // Doubling both sides repeats each pixel in a 2 by 2 block: x 1 comes from source x 0, and x 2
    // comes from source x 1.
    const Raster wide = stretchBlackOnWhite(pair, 4, 2);
    ASSERT_EQ(wide.pixels.size(), 8u);
    EXPECT_EQ(wide.at(1, 0), k);
    EXPECT_EQ(wide.at(2, 1), (Rgb{10, 20, 30}));
    // A target width of 0 gives an empty raster whatever the height.
    EXPECT_TRUE(stretchBlackOnWhite(pair, 0, 3).empty());
}

}  // namespace
}  // namespace kelvra
