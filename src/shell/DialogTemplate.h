#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// A dialog described as data: what the dialog holds and where, in dialog units of its 8-point
// font (x: a quarter of the average character width, y: an eighth of the character height).
// One builder turns it into a window; the sizes and places can be checked without a display.

struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DialogRect&, const DialogRect&) = default;
};

enum class ItemClass { Button, Edit, Static, ListBox, ComboBox };

// Item styles, combined as bits.
enum ItemStyle : std::uint32_t {
    kStyleNone = 0,
    kDefaultButton = 1u << 0,  // the button Enter presses
    kRadioButton = 1u << 1,    // an automatic radio button
    kGroup = 1u << 2,          // starts a group of controls
    kTabStop = 1u << 3,
    kBorder = 1u << 4,
    kAutoHScroll = 1u << 5,  // an edit that scrolls sideways as it fills
    kVScroll = 1u << 6,
    kIconPicture = 1u << 7,   // a static that shows the icon named by its text
    kClickThrough = 1u << 8,  // a static that leaves mouse presses to the dialog
};

// Dialog styles, combined as bits.
enum DialogStyle : std::uint32_t {
    kDialogNone = 0,
    kHasCaption = 1u << 0,
    kSystemMenu = 1u << 1,   // a close box in the caption (it acts as Cancel)
    kModalFrame = 1u << 2,   // the dialog frame, also without a caption
    kCentreMouse = 1u << 3,  // placed on the mouse when created
};

inline constexpr int kNoItemId = -1;

struct DialogItem {
    ItemClass itemClass = ItemClass::Static;
    int id = kNoItemId;
    std::string text;
    DialogRect rect;
    std::uint32_t style = kStyleNone;
};

struct DialogTemplate {
    std::string caption;
    DialogRect rect;
    std::uint32_t style = kDialogNone;
    int fontPoints = 8;
    std::vector<DialogItem> items;

    const DialogItem* find(int id) const;
};

// Command ids the dialogs use.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdMessageText = 40;
inline constexpr int kIdEntryEdit = 45;
inline constexpr int kIdProgressFrame = 23;
inline constexpr int kIdProgressClose = 24;
inline constexpr int kIdProgressItem = 27;

// Longest caption and longest message or prompt that the generated dialogs show; longer texts
// are cut to these before they are measured, so the box always fits what it shows.
inline constexpr std::size_t kCaptionMaxChars = 49;
inline constexpr std::size_t kMessageMaxChars = 199;

// The message box (kind 1: OK) or confirmation box (kind 2: OK and Cancel). Icon 40 shows
// "5questionicon", any other value "6questblueicon".
DialogTemplate messageBoxTemplate(std::string_view caption, std::string_view message, int kind,
                                  int icon);
// The text-entry box: a prompt, an edit and OK / Cancel.
DialogTemplate textEntryTemplate(std::string_view caption, std::string_view prompt);
// The command palette: seven commands in rows, placed with its corner at the mouse.
DialogTemplate commandPaletteTemplate();
// The progress box; the first line shows `messageText`.
DialogTemplate progressBoxTemplate(std::string_view messageText);

// The command palette's rows, read from the top: the command of a press `yUnits` down, 0 in
// the gaps between rows.
int paletteCommandAt(int yUnits);
// A press `yPixels` down the palette in dialog units, from the pixel height of 72 units.
int paletteUnitsFromPixels(int yPixels, int pixelsPer72Units);

// The progress bar, in pixels of the box: from x 20 to x 421 between y 55 and y 69.
inline constexpr int kBarLeft = 20;
inline constexpr int kBarRight = 421;
inline constexpr int kBarTop = 55;
inline constexpr int kBarBottom = 69;
inline constexpr int kBarTicks = 9;
// Where the done part ends after `counter` steps of `total` items. A total of 1 or less has
// no steps to count between, so the bar is full.
int progressBarEnd(std::uint32_t counter, std::uint32_t total);
// The x of the nine tick lines, at tenths of the bar.
std::array<int, kBarTicks> progressTickPositions();

// Where a dialog goes over its owner: centred sideways, a quarter of the free height down
// (the owner's client height less one caption), never left of or above the client area.
// Returns the offset from the owner's client corner.
struct DialogOffset {
    int x = 0;
    int y = 0;
};
DialogOffset centreOverParent(int ownerWidth, int ownerHeight, int captionHeight, int dialogWidth,
                              int dialogHeight);

// Dialog units to pixels, rounded to the nearest pixel.
int unitsToPixelsX(int units, int averageCharWidth);
int unitsToPixelsY(int units, int charHeight);

}  // namespace kelvra
