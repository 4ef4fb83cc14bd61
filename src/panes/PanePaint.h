#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panes/FileEntryList.h"
#include "panes/RowIcons.h"

namespace kelvra {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

// The colours the panes draw with, by colour index.
inline constexpr std::array<Rgb, 13> kPanePalette = {{
    {255, 255, 255},  // 0: background of rows that are not highlighted
    {0, 0, 0},        // 1: File rows
    {128, 0, 0},      // 2
    {0, 0, 128},      // 3: Folder rows
    {64, 0, 64},      // 4: Drive rows
    {0, 64, 0},       // 5: the Path row
    {64, 64, 0},      // 6
    {196, 0, 0},      // 7
    {0, 0, 196},      // 8
    {255, 0, 255},    // 9
    {0, 128, 0},      // 10
    {175, 214, 255},  // 11: highlight behind selected rows in the active window
    {128, 128, 128},  // 12: every row of an inactive window
}};
inline constexpr int kColorBackground = 0;
inline constexpr int kColorText = 1;
inline constexpr int kColorHighlight = 11;
inline constexpr int kColorInactive = 12;

// A colour by index; an index outside the palette draws as plain text colour.
Rgb paneColor(int index);

// How one visible row is drawn, in window pixels. The highlight, when there is one, covers the
// indent cells and the name's characters and nothing right of them.
struct RowPaint {
    std::int32_t row = 0;
    std::int32_t top = 0;
    std::int32_t indentX = 0;  // left edge of the indent blanks
    std::int32_t indentColumns = 0;
    std::int32_t nameX = 0;
    std::string name;
    int textColor = kColorText;
    bool highlighted = false;
    std::int32_t highlightRight = 0;  // right edge of the highlight (exclusive)
    std::optional<RowIcon> icon;      // drawn at x 0 only while the view is scrolled fully left
};

// The icon a row shows: the inactive icon of its kind in an inactive window; else one icon each
// for the Path and Drive rows, and the selected or plain icon for Folder and File rows.
std::optional<RowIcon> iconFor(RowKind kind, bool selected, bool inactive);

// The rows of `list` that can be seen from its top row, plus one more so a partly visible
// bottom row is drawn; rows with an empty name are left out. Nothing for a list without
// storage or a scratch list.
std::vector<RowPaint> planRows(const FileEntryList& list, std::int32_t rowHeight,
                               std::int32_t charWidth);

}  // namespace kelvra
