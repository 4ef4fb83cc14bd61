#pragma once

#include <cstdint>
#include <optional>

#include "panes/FileEntry.h"
#include "panes/FileEntryList.h"

namespace kelvra {

// The two scroll bars of a pane.
enum class ScrollBar { Vertical, Horizontal };

// Scroll requests, as the scroll bars send them and the keys are turned into.
enum class ScrollRequest : std::uint16_t {
    LineBack = 0,  // line up / line left
    LineForward = 1,
    PageBack = 2,
    PageForward = 3,
    ThumbPosition = 4,  // the thumb was let go: ignored, tracking already moved the view
    ThumbTrack = 5,
    Top = 6,  // vertical only
    Bottom = 7,
    EndScroll = 8,
};

// Key codes of the navigation keys the panes scroll with, and Ctrl+Break.
inline constexpr int kKeyCancel = 0x03;
inline constexpr int kKeyPageUp = 0x21;
inline constexpr int kKeyPageDown = 0x22;
inline constexpr int kKeyEnd = 0x23;
inline constexpr int kKeyHome = 0x24;
inline constexpr int kKeyLeft = 0x25;
inline constexpr int kKeyUp = 0x26;
inline constexpr int kKeyRight = 0x27;
inline constexpr int kKeyDown = 0x28;

// The scroll message a key stands for; none for keys that do not scroll.
struct KeyScroll {
    ScrollBar bar;
    ScrollRequest request;
};
std::optional<KeyScroll> keyScroll(int key);

// A rectangle of window pixels, right and bottom exclusive.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const PixelRect&) const = default;
};

// What only the window can do for its pane view: keep the scroll bars, move painted pixels,
// mark areas for painting and paint them.
class PaneSurface {
  public:
    virtual ~PaneSurface() = default;
    // Range 0..max of a bar; a range of 0..0 hides the bar.
    virtual void setScrollRange(ScrollBar bar, std::int32_t max) = 0;
    virtual void setScrollPos(ScrollBar bar, std::int32_t pos) = 0;
    // Moves the painted pixels by (dx, dy) and marks the uncovered band for painting.
    virtual void scrollContents(std::int32_t dx, std::int32_t dy) = 0;
    // Marks an area, or the whole window, for erasing to white and painting.
    virtual void invalidate(const PixelRect& rect) = 0;
    virtual void invalidateAll() = 0;
    // Paints what is marked before returning.
    virtual void paintNow() = 0;
    virtual bool minimised() const = 0;
};

// Where a window position falls in a list.
struct HitResult {
    std::int32_t row = 0;
    std::int32_t column = 0;  // from the window's left edge; the horizontal scroll is not added
    RowKind kind = RowKind::Empty;
};

// Row and column under a position of a window showing `list` from its top row. Divisions
// truncate toward zero, as positions may be negative while the mouse is held outside.
HitResult hitTest(const FileEntryList& list, std::int32_t x, std::int32_t y, std::int32_t rowHeight,
                  std::int32_t charWidth);

// The view half of a displayed list: rows on a grid of RowHeight by CharWidth pixel cells,
// the scroll ranges and positions, scrolling by bar and by key, and hit testing. The window
// that shows the list gives it a surface; the view attaches itself to the list while it lives.
// Every operation does nothing on a scratch list or a list without storage.
class PaneView final : public ListView {
  public:
    PaneView(FileEntryList& list, PaneSurface& surface, std::int32_t rowHeight,
             std::int32_t charWidth);
    ~PaneView() override;
    PaneView(const PaneView&) = delete;
    PaneView& operator=(const PaneView&) = delete;

    FileEntryList& list() { return list_; }
    const FileEntryList& list() const { return list_; }
    std::int32_t charWidth() const { return charWidth_; }

    std::int32_t rowHeight() const override { return rowHeight_; }
    // The ranges leave room for two empty rows below the last row and two empty columns right
    // of the widest row; the positions are clamped into them.
    void updateScrollRanges(FileEntryList& list) override;
    void blankRepaint(FileEntryList& list) override;

    // `thumb` is read only for ThumbTrack.
    void scrollVertical(ScrollRequest request, std::int32_t thumb = 0);
    void scrollHorizontal(ScrollRequest request, std::int32_t thumb = 0);
    // Navigation keys scroll through the same path as the bars; other keys do nothing.
    void scrollByKey(int key);
    // The window's client area got this size.
    void resizeView(std::int32_t width, std::int32_t height);

    HitResult hitTest(std::int32_t x, std::int32_t y) const;

  private:
    bool usable() const { return list_.displayed() && list_.hasStorage(); }
    void scrollBy(ScrollBar bar, std::int32_t step);

    FileEntryList& list_;
    PaneSurface& surface_;
    std::int32_t rowHeight_;
    std::int32_t charWidth_;
};

}  // namespace kelvra
