/*
 * Keeps a list's shared scroll state and its window in step. The constructor attaches the view to
 * the list and the destructor detaches it. The ListView overrides updateScrollRanges and
 * blankRepaint ignore any list but their own. Requests from the bars and from keys become a signed
 * step in verticalStep or horizontalStep. scrollBy then clamps the step, updates ListViewState,
 * moves pixels through the PaneSurface, marks the newly exposed area, paints, and only then moves
 * the bar. resizeView recomputes the visible rows and columns and then the ranges.
 */
#include "panes/PaneView.h"

#include <algorithm>

namespace kelvra {

namespace {

// Rows or columns one page moves: a page of rows is what the window shows, at least one.
constexpr std::int32_t kPageColumns = 8;
// resizeView caps visibleColumns at this value, however wide the window is.
constexpr std::int32_t kMaxVisibleColumns = 200;
// The last row may scroll up until this many empty rows show below it (columns likewise).
constexpr std::int32_t kScrollSlack = 2;

// The page is at least 1, so a page request still moves a view that shows no whole row. Top and
// Bottom return the distance to 0 and to vScrollMax; ThumbTrack returns the thumb's distance from
// the current position.
std::int32_t verticalStep(ScrollRequest request, std::int32_t thumb, const ListViewState& v) {
    const std::int32_t page = std::max(v.visibleRows, std::int32_t{1});
    switch (request) {
        case ScrollRequest::LineBack:
            return -1;
        case ScrollRequest::LineForward:
            return 1;
        case ScrollRequest::PageBack:
            return -page;
        case ScrollRequest::PageForward:
            return page;
        case ScrollRequest::ThumbTrack:
            return thumb - v.vScrollPos;
        case ScrollRequest::Top:
            return -v.vScrollPos;
        case ScrollRequest::Bottom:
            return v.vScrollMax - v.vScrollPos;
        default:
            return 0;
    }
}

// Only line, page and thumb requests move the horizontal bar; ThumbPosition and EndScroll give 0
// on both bars.
std::int32_t horizontalStep(ScrollRequest request, std::int32_t thumb, const ListViewState& v) {
    switch (request) {
        case ScrollRequest::LineBack:
            return -1;
        case ScrollRequest::LineForward:
            return 1;
        case ScrollRequest::PageBack:
            return -kPageColumns;
        case ScrollRequest::PageForward:
            return kPageColumns;
        case ScrollRequest::ThumbTrack:
            return thumb - v.hScrollPos;
        default:
            return 0;  // the ends of the bar and the end of scrolling do not move it
    }
}

}  // namespace

// Home and End act on the vertical bar only; Left and Right are single-column steps.
std::optional<KeyScroll> keyScroll(int key) {
    switch (key) {
        case kKeyPageUp:
            return KeyScroll{ScrollBar::Vertical, ScrollRequest::PageBack};
        case kKeyPageDown:
            return KeyScroll{ScrollBar::Vertical, ScrollRequest::PageForward};
        case kKeyEnd:
            return KeyScroll{ScrollBar::Vertical, ScrollRequest::Bottom};
        case kKeyHome:
            return KeyScroll{ScrollBar::Vertical, ScrollRequest::Top};
        case kKeyLeft:
            return KeyScroll{ScrollBar::Horizontal, ScrollRequest::LineBack};
        case kKeyUp:
            return KeyScroll{ScrollBar::Vertical, ScrollRequest::LineBack};
        case kKeyRight:
            return KeyScroll{ScrollBar::Horizontal, ScrollRequest::LineForward};
        case kKeyDown:
            return KeyScroll{ScrollBar::Vertical, ScrollRequest::LineForward};
        default:
            return std::nullopt;
    }
}

HitResult hitTest(const FileEntryList& list, std::int32_t x, std::int32_t y, std::int32_t rowHeight,
                  std::int32_t charWidth) {
    HitResult hit;
    // The maxima only guard against division by zero. For example, topRow 4, y = 37 and rowHeight
    // 16 give row 6; x = −3 gives column 0.
    hit.row = list.topRow() + y / std::max(rowHeight, std::int32_t{1});
    hit.column = x / std::max(charWidth, std::int32_t{1});
    hit.kind = list.kindAt(hit.row);
    return hit;
}

PaneView::PaneView(FileEntryList& list, PaneSurface& surface, std::int32_t rowHeight,
                   std::int32_t charWidth)
    : list_(list),
      surface_(surface),
      rowHeight_(std::max(rowHeight, std::int32_t{1})),
      charWidth_(std::max(charWidth, std::int32_t{1})) {
    list_.setView(this);
}

PaneView::~PaneView() {
    // Detaches the view so the list is left without it once the view is gone.
    list_.setView(nullptr);
}

void PaneView::updateScrollRanges(FileEntryList& list) {
    if (&list != &list_ || !usable()) {
        return;
    }
    ListViewState& v = list_.viewState();
    // For example, 50 rows with 20 visible give a maximum of 32; 10 rows with 20 visible give
    // max(0, −8) = 0, which hides the bar.
    v.vScrollMax = std::max(std::int32_t{0}, list_.rowCount() - v.visibleRows + kScrollSlack);
    // Pulls the position back in when the list has shrunk below it.
    v.vScrollPos = std::min(v.vScrollPos, v.vScrollMax);
    surface_.setScrollRange(ScrollBar::Vertical, v.vScrollMax);
    surface_.setScrollPos(ScrollBar::Vertical, v.vScrollPos);

    v.hScrollMax = std::max(std::int32_t{0}, list_.widestRow() - v.visibleColumns + kScrollSlack);
    v.hScrollPos = std::min(v.hScrollPos, v.hScrollMax);
    surface_.setScrollRange(ScrollBar::Horizontal, v.hScrollMax);
    surface_.setScrollPos(ScrollBar::Horizontal, v.hScrollPos);
}

void PaneView::blankRepaint(FileEntryList& list) {
    if (&list != &list_ || !usable()) {
        return;
    }
    // The paint sees the flag and draws no row, so the window shows white while it is refilled.
    list_.viewState().paintSuppressed = true;
    // Everything is marked and painted at once while the flag is set; clearing it afterwards lets
    // later paints draw rows again.
    surface_.invalidateAll();
    surface_.paintNow();
    list_.viewState().paintSuppressed = false;
}

void PaneView::scrollVertical(ScrollRequest request, std::int32_t thumb) {
    if (usable()) {
        scrollBy(ScrollBar::Vertical, verticalStep(request, thumb, list_.viewState()));
    }
}

void PaneView::scrollHorizontal(ScrollRequest request, std::int32_t thumb) {
    if (usable()) {
        scrollBy(ScrollBar::Horizontal, horizontalStep(request, thumb, list_.viewState()));
    }
}

void PaneView::scrollBy(ScrollBar bar, std::int32_t step) {
    ListViewState& v = list_.viewState();
    const bool vertical = bar == ScrollBar::Vertical;
    std::int32_t& pos = vertical ? v.vScrollPos : v.hScrollPos;
    const std::int32_t max = vertical ? v.vScrollMax : v.hScrollMax;
    // Keeps pos within 0..max. For example, pos 30, max 32 and a PageForward of 20 give a step of
    // 2.
    step = std::clamp(step, -pos, max - pos);
    if (step == 0) {
        return;
    }
    pos += step;
    if (vertical) {
        // A positive step moves the pixels up. For example, step 2 with rowHeight 16 shifts the
        // contents by −32.
        surface_.scrollContents(0, -step * rowHeight_);
        if (step > 0) {
            // One row more than was uncovered: the row that was cut at the bottom is completed.
            surface_.invalidate(
                {0, v.clientHeight - (step + 1) * rowHeight_, v.clientWidth, v.clientHeight});
        }
    } else {
        surface_.scrollContents(-step * charWidth_, 0);
        if (step > 0) {
            surface_.invalidate(
                {v.clientWidth - (step + 1) * charWidth_, 0, v.clientWidth, v.clientHeight});
        }
    }
    // Painted before the bar moves on, so the rows follow the thumb while it is dragged.
    surface_.paintNow();
    surface_.setScrollPos(bar, pos);
}

void PaneView::scrollByKey(int key) {
    const std::optional<KeyScroll> scroll = keyScroll(key);
    if (!scroll) {
        return;
    }
    if (scroll->bar == ScrollBar::Vertical) {
        // Keys never map to ThumbTrack, so the default thumb of 0 is never read.
        scrollVertical(scroll->request);
    } else {
        scrollHorizontal(scroll->request);
    }
}

void PaneView::resizeView(std::int32_t width, std::int32_t height) {
    // A minimised window's size is not taken, so visibleRows and visibleColumns keep their last
    // values.
    if (!usable() || surface_.minimised()) {
        return;
    }
    ListViewState& v = list_.viewState();
    v.clientWidth = width;
    v.clientHeight = height;
    // For example, width 645 with charWidth 8 gives 80 columns; height 10 with rowHeight 16 gives
    // 0, which is raised to 1. Rows are capped at the list's capacity.
    v.visibleColumns = std::clamp(width / charWidth_, std::int32_t{1}, kMaxVisibleColumns);
    v.visibleRows = std::clamp(height / rowHeight_, std::int32_t{1}, list_.capacity());
    updateScrollRanges(list_);
}

HitResult PaneView::hitTest(std::int32_t x, std::int32_t y) const {
    // Qualified so that it calls the free function; the member of the same name would otherwise
    // hide it.
    return kelvra::hitTest(list_, x, y, rowHeight_, charWidth_);
}

}  // namespace kelvra
