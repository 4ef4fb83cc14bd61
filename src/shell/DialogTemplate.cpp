/*
 * Builds the data for each of the program's dialogs and holds the pure arithmetic they need:
 * sizing text in dialog units, mapping a press on the command palette to its command, placing the
 * progress bar's end and tick lines, centring a dialog over its owner, and converting units to
 * pixels. Generated boxes cut their texts first and size themselves from the cut lengths. The
 * palette's row table here must match kRows in commandPaletteTemplate for a press to report the
 * command shown under it. None of this needs a display, so the numbers can be checked without one.
 */
#include "shell/DialogTemplate.h"

#include <algorithm>
#include <cmath>

#include "shell/DialogText.h"

namespace kelvra {

namespace {

int lengthOf(std::string_view text) {
    return static_cast<int>(utf8Length(text));
}

// Four and a half units per character, the fraction dropped.
int halfUnitsWidth(int chars) {
    // Example: 7 characters give 63 / 2 = 31 units.
    return (chars * 9) / 2;
}

DialogItem item(ItemClass itemClass, int id, std::string_view text, DialogRect rect,
                std::uint32_t style = kStyleNone) {
    return DialogItem{itemClass, id, std::string(text), rect, style};
}

}  // namespace

// Returns the first item with the id, as a pointer into `items`; the pointer stops being valid if
// `items` is reallocated.
const DialogItem* DialogTemplate::find(int id) const {
    const auto it =
        std::find_if(items.begin(), items.end(), [id](const DialogItem& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
}

DialogTemplate messageBoxTemplate(std::string_view caption, std::string_view message, int kind,
                                  int icon) {
    caption = cutToChars(caption, kCaptionMaxChars);
    message = cutToChars(message, kMessageMaxChars);
    // Example: a 10-character caption gives 40 + 45 = 85 and a 30-character message gives 48 + 135
    // = 183, so the width is the largest of 85, 183 and 170, which is 183.
    const int width = std::max(40 + halfUnitsWidth(lengthOf(caption)),
                               std::max(48 + halfUnitsWidth(lengthOf(message)), 170));
    const bool confirm = kind == 2;

    DialogTemplate t;
    t.caption = std::string(caption);
    t.rect = {0, 0, width, 48};
    t.style = kHasCaption | kModalFrame;
    t.items.push_back(item(ItemClass::Static, kIdMessageText, message, {40, 10, width - 50, 12}));
    // With two buttons, OK starts 45 units left of centre and Cancel 50 units after it, leaving a
    // 10-unit gap that straddles the centre: for width 183, OK is at 46 and Cancel at 96. A single
    // OK is centred: (183 − 40) / 2 = 71.
    const int okX = confirm ? width / 2 - 45 : (width - 40) / 2;
    t.items.push_back(item(ItemClass::Button, kIdOk, "OK", {okX, 26, 40, 10}));
    if (confirm) {
        t.items.push_back(item(ItemClass::Button, kIdCancel, "Cancel", {okX + 50, 26, 40, 10}));
    }
    // The zero size is not used, because the builder draws icon items at a fixed size.
    t.items.push_back(item(ItemClass::Static, kNoItemId,
                           icon == 40 ? "5questionicon" : "6questblueicon", {8, 10, 0, 0},
                           kIconPicture));
    return t;
}

DialogTemplate textEntryTemplate(std::string_view caption, std::string_view prompt) {
    caption = cutToChars(caption, kCaptionMaxChars);
    prompt = cutToChars(prompt, kMessageMaxChars);
    // Prompt width is 4 units per character, capped at 180 units.
    const int promptWidth = std::min(4 * lengthOf(prompt), 180);
    // Example: a 20-character prompt (80 units) and a 10-character caption (64 units) give the
    // largest of 64, 96 and 106, which is 106, and left = (106 − 80) / 2 = 13.
    const int width = std::max(4 * lengthOf(caption) + 24, std::max(promptWidth + 16, 106));
    const int left = (width - promptWidth) / 2;

    DialogTemplate t;
    t.caption = std::string(caption);
    t.rect = {0, 0, width, 56};
    t.style = kHasCaption | kModalFrame;
    t.items.push_back(item(ItemClass::Static, kIdMessageText, prompt, {left, 6, width, 12}));
    t.items.push_back(item(ItemClass::Edit, kIdEntryEdit, "", {left, 20, promptWidth, 12},
                           kBorder | kAutoHScroll));
    t.items.push_back(item(ItemClass::Button, kIdOk, "OK", {width / 2 - 45, 38, 40, 10}));
    t.items.push_back(item(ItemClass::Button, kIdCancel, "Cancel", {width / 2 + 5, 38, 40, 10}));
    return t;
}

DialogTemplate commandPaletteTemplate() {
    struct Row {
        int id;
        const char* text;
        int y;
        int width;
    };
    // Rows start 12 units apart from y 2 and are 10 units tall; the ids must match kRowCommands in
    // paletteCommandAt.
    static constexpr Row kRows[] = {
        {19, "Select All", 2, 40},   {14, "Copy", 14, 40},   {18, "Paste", 26, 40},
        {15, "Delete", 38, 40},      {28, "Rename", 50, 60}, {16, "Create Folder", 62, 60},
        {21, "File Filter", 74, 60},
    };
    DialogTemplate t;
    t.rect = {30, 31, 60, 84};
    // With no kHasCaption the dialog is frameless, and the builder paints its frame.
    t.style = kModalFrame | kCentreMouse;
    for (const Row& row : kRows) {
        t.items.push_back(
            item(ItemClass::Static, row.id, row.text, {2, row.y, row.width, 10}, kClickThrough));
    }
    return t;
}

DialogTemplate progressBoxTemplate(std::string_view messageText) {
    DialogTemplate t;
    t.rect = {30, 31, 300, 84};
    t.style = kModalFrame;
    t.items.push_back(item(ItemClass::Static, kIdMessageText,
                           cutToChars(messageText, kMessageMaxChars), {12, 6, 280, 10}));
    t.items.push_back(item(ItemClass::Static, kIdProgressItem, "initial text", {12, 18, 280, 10}));
    t.items.push_back(item(ItemClass::ListBox, kIdProgressFrame, "", {12, 33, 270, 20}, kBorder));
    t.items.push_back(item(ItemClass::Button, kIdCancel, "Cancel", {100, 54, 80, 20}));
    return t;
}

// Example: 30 units down gives 30 % 12 = 6 and 30 / 12 = 2, so Paste (18). 71 lands on a gap and
// gives 0. Anything from 72 down, past the last gap, gives File Filter, and negative values give
// the first row.
int paletteCommandAt(int yUnits) {
    static constexpr int kRowCommands[] = {19, 14, 18, 15, 28, 16};
    if (yUnits >= 72) {
        return 21;
    }
    if (yUnits < 0) {
        return kRowCommands[0];
    }
    // Rows of 12 units: 11 units of text, then a 1-unit line that belongs to no row.
    if (yUnits % 12 == 11) {
        return 0;
    }
    return kRowCommands[yUnits / 12];
}

// A non-positive scale would divide by zero or flip the sign, so it maps every press to the top.
int paletteUnitsFromPixels(int yPixels, int pixelsPer72Units) {
    if (pixelsPer72Units <= 0) {
        return 0;
    }
    // Example: with 72 units = 117 pixels (an 8-point base height of 13), a press 50 pixels down
    // gives floor(72 / 117 · 50) = floor(30.77) = 30 units.
    return static_cast<int>(std::floor(72.0 / pixelsPer72Units * yPixels));
}

int progressBarEnd(std::uint32_t counter, std::uint32_t total) {
    if (total <= 1) {
        return kBarRight;
    }
    // Dividing by total − 1 makes the last item (counter = total − 1) reach the right end.
    // Example: 5 of 11 gives 0.5, so 20 + floor(0.5 · 401) = 220.
    const double done = static_cast<double>(counter) / static_cast<double>(total - 1);
    const double x = kBarLeft + std::floor(done * (kBarRight - kBarLeft));
    // Counters past the last item are held at the right end.
    return x >= kBarRight ? kBarRight : static_cast<int>(x);
}

std::array<int, kBarTicks> progressTickPositions() {
    std::array<int, kBarTicks> ticks{};
    // The tenths are summed step by step, as the bar has always drawn them.
    double factor = 0.0;
    for (int& tick : ticks) {
        factor += 0.1;
        // The first tick is at 20 + floor(0.1 · 401) = 60. The running sum can differ from i · 0.1
        // in the last bits, which can move a floored tick by a pixel.
        tick = kBarLeft + static_cast<int>(std::floor(factor * (kBarRight - kBarLeft)));
    }
    return ticks;
}

DialogOffset centreOverParent(int ownerWidth, int ownerHeight, int captionHeight, int dialogWidth,
                              int dialogHeight) {
    const int freeHeight = ownerHeight - captionHeight;
    const int x = (ownerWidth - dialogWidth) / 2;
    // Example: an owner of 640 × 480 with a 20-pixel caption and a 300 × 100 dialog gives x 170
    // and y (460 − 100) / 4 = 90.
    const int y = (freeHeight - dialogHeight) / 4;
    // A dialog larger than the owner would get a negative offset; it is held at the client corner
    // instead.
    return {std::max(x, 0), std::max(y, 0)};
}

namespace {

// units × size / divisor, rounded half away from zero.
int scaleRounded(int units, int size, int divisor) {
    // The product is taken in 64 bits so that large unit counts cannot overflow int before the
    // division.
    const long long product = static_cast<long long>(units) * size;
    const long long half = divisor / 2;
    // Example: 10 units at height 13 over 8 gives (130 + 4) / 8 = 16, and −10 gives −16. Rounding
    // the magnitude keeps positive and negative values symmetric.
    return static_cast<int>(product >= 0 ? (product + half) / divisor
                                         : -((-product + half) / divisor));
}

}  // namespace

int unitsToPixelsX(int units, int averageCharWidth) {
    // The x unit is a quarter of the average character width.
    return scaleRounded(units, averageCharWidth, 4);
}

int unitsToPixelsY(int units, int charHeight) {
    // The y unit is an eighth of the character height.
    return scaleRounded(units, charHeight, 8);
}

}  // namespace kelvra
