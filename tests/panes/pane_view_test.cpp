/*
 * Checks how PaneView sizes and scrolls the window over a FileEntryList and what it asks of the
 * drawing surface. The fixture fills a list with rows and empties the RecordingSurface's log. Each
 * test then drives resizeView, the scroll calls, scrollByKey or hitTest, and compares the list's
 * viewState with the exact sequence of recorded calls. planRows shows which rows a paint would
 * draw and at which pixel tops. The view reacts to changes of its list while it exists, and the
 * last test relies on that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingSurface.h"
#include "panes/PanePaint.h"
#include "panes/PaneView.h"

namespace kelvra {
namespace {

// Pixels per row; the fixture's 320-pixel height gives 20 rows.
constexpr std::int32_t kRowHeight = 16;
// Pixels per column; the fixture's 800-pixel width gives 100 columns, and a 100-pixel width gives
// 12 with the remainder dropped.
constexpr std::int32_t kCharWidth = 8;

// A displayed list shown in a window of 20 rows by 100 columns.
class PaneViewTest : public ::testing::Test {
  protected:
    PaneViewTest() { view.resizeView(800, 20 * kRowHeight); }

    // Rebuilds the list with rows named F0, F1 and so on, or with longName as row 0 when it is
    // given. It then empties the surface log, so each test sees only the calls its own steps
    // cause.
    void fill(int rows, std::string_view longName = {}) {
        list.resetList();
        for (int i = 0; i < rows; ++i) {
            list.appendText(
                i == 0 && !longName.empty() ? std::string(longName) : "F" + std::to_string(i),
                kRowCodeFile);
            list.finishRow();
        }
        surface.calls.clear();
    }

    std::int32_t vPos() const { return list.viewState().vScrollPos; }
    std::int32_t hPos() const { return list.viewState().hScrollPos; }

    // A list built with true is the kind the view works on; the PaneViewLists tests show that a
    // scratch list built with false is left alone.
    FileEntryList list{true};
    test::RecordingSurface surface;
    // Declared after list and surface, so both are constructed before the view that refers to
    // them.
    PaneView view{list, surface, kRowHeight, kCharWidth};
};

// The range keeps two empty rows below the last one: rows + 2 - visible rows, never below 0. With
// 20 visible rows, 30 rows give 32 - 20 = 12, 19 rows give 1 and 18 rows give 0. For 0 rows the
// sum is -18, which is held at 0.
TEST_F(PaneViewTest, VerticalRangeLeavesTwoEmptyRowsBelowTheLast) {
    struct Case {
        int rows;
        std::int32_t max;
    };
    for (const Case c : {Case{30, 12}, Case{18, 0}, Case{19, 1}, Case{0, 0}}) {
        fill(c.rows);
        view.updateScrollRanges(list);
        EXPECT_EQ(list.viewState().vScrollMax, c.max) << c.rows;
        // The range goes to the bar first (0..0 hides it), then the position.
        ASSERT_GE(surface.calls.size(), 2u);
        EXPECT_EQ(surface.calls[0], "vrange " + std::to_string(c.max)) << c.rows;
        EXPECT_EQ(surface.calls[1], "vpos 0") << c.rows;
    }
}

// At the bottom position 12 the window shows rows 12 to 29. These are 18 rows, from top 0 down to
// 17 * 16 = 272, so the last two of its 20 rows stay empty.
TEST_F(PaneViewTest, BottomShowsTheLastRowsAndTwoEmptyOnes) {
    fill(30);
    view.scrollVertical(ScrollRequest::Bottom);
    EXPECT_EQ(vPos(), 12);
    const std::vector<RowPaint> rows = planRows(list, kRowHeight, kCharWidth);
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows.front().row, 12);
    EXPECT_EQ(rows.front().top, 0);
    EXPECT_EQ(rows.back().row, 29);
    EXPECT_EQ(rows.back().top, 17 * kRowHeight);
}

// From position 5, a page forward is held at the maximum 12, a move of 7 rows, so the pixels move
// up 7 * 16 = 112. The uncovered band starts at 320 - 112 = 208, and the invalidation begins one
// row higher at 192. The paint comes before the bar gets its new position.
TEST_F(PaneViewTest, PageDownIsClampedAndRepaintsTheUncoveredBandAndOneRowMore) {
    fill(30);
    view.scrollVertical(ScrollRequest::ThumbTrack, 5);
    surface.calls.clear();
    view.scrollVertical(ScrollRequest::PageForward);
    EXPECT_EQ(vPos(), 12);
    const std::vector<std::string> expected = {"scroll 0,-112", "inval 0,192,800,320", "paint",
                                               "vpos 12"};
    EXPECT_EQ(surface.calls, expected);

    // Scrolling back moves the pixels down; the platform repaints the band it uncovers.
    surface.calls.clear();
    // Going back from 12 to 0 moves the pixels down 12 * 16 = 192, and the view makes no
    // invalidation of its own.
    view.scrollVertical(ScrollRequest::PageBack);
    EXPECT_EQ(vPos(), 0);
    const std::vector<std::string> back = {"scroll 0,192", "paint", "vpos 0"};
    EXPECT_EQ(surface.calls, back);
}

TEST_F(PaneViewTest, OnlyThumbTrackFollowsTheThumb) {
    fill(30);
    struct Case {
        ScrollRequest request;
        std::int32_t thumb;
        std::int32_t pos;
    };
    // Each case starts again at position 3. Only ThumbTrack uses the thumb value, held to 0..12.
    // ThumbPosition, EndScroll and an undefined request value leave the position at 3, line steps
    // move it by one row, and Top sends it to 0.
    const Case cases[] = {
        {ScrollRequest::ThumbPosition, 9, 3},  // the release of the thumb never scrolls
        {ScrollRequest::ThumbTrack, 9, 9},      {ScrollRequest::ThumbTrack, 50, 12},  // clamped
        {ScrollRequest::ThumbTrack, -4, 0},     {ScrollRequest::EndScroll, 0, 3},
        {static_cast<ScrollRequest>(77), 0, 3}, {ScrollRequest::LineForward, 0, 4},
        {ScrollRequest::LineBack, 0, 2},        {ScrollRequest::Top, 0, 0},
    };
    for (const Case& c : cases) {
        view.scrollVertical(ScrollRequest::ThumbTrack, 3);
        view.scrollVertical(c.request, c.thumb);
        EXPECT_EQ(vPos(), c.pos) << static_cast<int>(c.request) << " " << c.thumb;
    }
}

// A step that leaves a position where it is makes no surface call at all. The 30 short rows fit in
// 100 columns, so the horizontal step has nowhere to go.
TEST_F(PaneViewTest, AStepOfNothingDoesNotTouchTheWindow) {
    fill(30);
    view.scrollVertical(ScrollRequest::LineBack);  // already at the top
    view.scrollVertical(ScrollRequest::ThumbPosition, 7);
    view.scrollHorizontal(ScrollRequest::LineForward);  // nothing to scroll to
    EXPECT_TRUE(surface.calls.empty());
}

TEST_F(PaneViewTest, PageRightMovesEightColumnsFewerAtTheEnd) {
    view.resizeView(100, 20 * kRowHeight);  // 12 visible columns
    fill(5, std::string(30, 'N'));          // widest row 33 with its indent
    EXPECT_EQ(list.viewState().visibleColumns, 12);
    // With 23 as the maximum, 23 + 12 = 35 columns reach two past the widest row's 33.
    EXPECT_EQ(list.viewState().hScrollMax, 23);

    // A page here is eight columns, 64 pixels. The uncovered band starts at 100 - 64 = 36, and as
    // with vertical scrolling the invalidation begins one column earlier, at 28.
    view.scrollHorizontal(ScrollRequest::PageForward);
    EXPECT_EQ(hPos(), 8);
    const std::vector<std::string> expected = {"scroll -64,0", "inval 28,0,100,320", "paint",
                                               "hpos 8"};
    EXPECT_EQ(surface.calls, expected);
    view.scrollHorizontal(ScrollRequest::PageForward);
    view.scrollHorizontal(ScrollRequest::PageForward);
    // The position goes 8, 16, then 24, which is held to the maximum 23, so the last page moves
    // only seven columns.
    EXPECT_EQ(hPos(), 23);
    view.scrollHorizontal(ScrollRequest::PageBack);
    EXPECT_EQ(hPos(), 15);
    // The ends of the horizontal bar do not move it.
    view.scrollHorizontal(ScrollRequest::Top);
    view.scrollHorizontal(ScrollRequest::Bottom);
    EXPECT_EQ(hPos(), 15);
    view.scrollHorizontal(ScrollRequest::ThumbTrack, 2);
    EXPECT_EQ(hPos(), 2);
}

// The horizontal maximum is 23 as above, and 30 rows give a vertical maximum of 12. Each case
// restarts at 5,5 with row 3 selected. Home and End act on the vertical bar, the page keys reach 0
// and 12 from 5, the arrows step one row or column, and other keys change nothing.
TEST_F(PaneViewTest, KeysScrollAsTheBarsDoAndHomeEndAreVertical) {
    view.resizeView(100, 20 * kRowHeight);
    fill(30, std::string(30, 'N'));
    struct Case {
        int key;
        std::int32_t v;
        std::int32_t h;
    };
    const Case cases[] = {
        {kKeyHome, 0, 5},     {kKeyEnd, 12, 5}, {kKeyPageUp, 0, 5}, {kKeyPageDown, 12, 5},
        {kKeyUp, 4, 5},       {kKeyDown, 6, 5}, {kKeyLeft, 5, 4},   {kKeyRight, 5, 6},
        {0x41 /* A */, 5, 5}, {0x1B, 5, 5},     {kKeyCancel, 5, 5},
    };
    for (const Case& c : cases) {
        view.scrollVertical(ScrollRequest::ThumbTrack, 5);
        view.scrollHorizontal(ScrollRequest::ThumbTrack, 5);
        list.clickRow(3, 0);
        view.scrollByKey(c.key);
        EXPECT_EQ(vPos(), c.v) << c.key;
        EXPECT_EQ(hPos(), c.h) << c.key;
        // No key changes the selection.
        EXPECT_TRUE(list.isSelectedAt(3));
        EXPECT_FALSE(list.isSelectedAt(4));
    }
}

// Columns are width / 8 and rows are height / 16, each at least 1, so 4 pixels give one column and
// one row. Columns stop at 200, where 2000 / 8 would give 250. Rows stop at kDisplayedCapacity,
// where 4800 / 16 would give 300.
TEST_F(PaneViewTest, VisibleColumnsAndRowsStayInTheirBounds) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::int32_t columns;
        std::int32_t rows;
    };
    const Case cases[] = {
        {100, 320, 12, 20},
        {2000, 320, 200, 20},
        {4, 4, 1, 1},
        {800, 300 * kRowHeight, 100, FileEntryList::kDisplayedCapacity},
    };
    for (const Case& c : cases) {
        view.resizeView(c.width, c.height);
        EXPECT_EQ(list.viewState().clientWidth, c.width);
        EXPECT_EQ(list.viewState().visibleColumns, c.columns) << c.width;
        EXPECT_EQ(list.viewState().visibleRows, c.rows) << c.height;
    }
}

TEST_F(PaneViewTest, ResizingClampsThePositionsAndAMinimisedWindowKeepsItsFields) {
    fill(30);
    view.scrollVertical(ScrollRequest::Bottom);
    // With 25 visible rows the maximum is 32 - 25 = 7, and the old position 12 is held to it.
    view.resizeView(800, 25 * kRowHeight);  // five more rows: the range shrinks to 7
    EXPECT_EQ(list.viewState().vScrollMax, 7);
    EXPECT_EQ(vPos(), 7);

    // While the surface reports a minimised window, resizing to 0,0 keeps the last size and row
    // count and makes no calls.
    surface.isMinimised = true;
    surface.calls.clear();
    view.resizeView(0, 0);
    EXPECT_EQ(list.viewState().clientHeight, 25 * kRowHeight);
    EXPECT_EQ(list.viewState().visibleRows, 25);
    EXPECT_TRUE(surface.calls.empty());
}

// A width of 40 gives five columns. 60 rows give a vertical maximum of 62 - 20 = 42, so position
// 40 can be reached.
TEST_F(PaneViewTest, HitTestCountsRowsFromTheTopRowAndColumnsFromTheLeftEdge) {
    view.resizeView(40, 20 * kRowHeight);  // five columns, so the rows scroll sideways too
    fill(60, std::string(30, 'N'));
    view.scrollVertical(ScrollRequest::ThumbTrack, 40);
    view.scrollHorizontal(ScrollRequest::ThumbTrack, 6);
    ASSERT_EQ(vPos(), 40);
    ASSERT_EQ(hPos(), 6);

    // y = 53 falls in window row 53 / 16 = 3, so the hit is row 40 + 3 = 43; x = 20 falls in
    // column 20 / 8 = 2.
    HitResult hit = view.hitTest(20, 3 * kRowHeight + 5);
    EXPECT_EQ(hit.row, 43);
    EXPECT_EQ(hit.column, 2);  // the horizontal scroll is not added
    EXPECT_EQ(hit.kind, RowKind::File);

    view.scrollVertical(ScrollRequest::Bottom);
    // At the bottom position 42, window row 19 is row 61. Rows run from 0 to 59, so 60 and 61 are
    // the two empty ones.
    hit = view.hitTest(0, 19 * kRowHeight);  // one of the two empty rows below the last
    EXPECT_EQ(hit.row, 61);
    EXPECT_EQ(hit.kind, RowKind::Empty);
}

TEST_F(PaneViewTest, ResetShowsTheBlankWindowAndReturnsToTheTop) {
    fill(30);
    view.scrollVertical(ScrollRequest::Bottom);
    std::vector<bool> suppressedWhilePainting;
    // Records paintSuppressed at each paint. The test can then see that resetting the list paints
    // exactly once, with suppression on during that paint and off after it.
    surface.onPaint = [&] { suppressedWhilePainting.push_back(list.viewState().paintSuppressed); };
    surface.calls.clear();
    list.resetList();
    EXPECT_EQ(suppressedWhilePainting, std::vector<bool>{true});
    EXPECT_FALSE(list.viewState().paintSuppressed);
    EXPECT_EQ(vPos(), 0);
    EXPECT_EQ(surface.calls.back(), "paint");
    EXPECT_EQ(surface.calls[surface.calls.size() - 2], "invalall");
}

// Two lists are checked: one built with false, and one given 0 as its second argument so that it
// has no storage. For both, every view call must record nothing, keep the view state and leave
// planRows empty.
TEST(PaneViewLists, ScratchListsAndListsWithoutStorageAreLeftAlone) {
    FileEntryList scratch(false);
    FileEntryList starved(true, 0);
    ASSERT_FALSE(starved.hasStorage());
    for (FileEntryList* list : {&scratch, &starved}) {
        test::RecordingSurface surface;
        PaneView view(*list, surface, kRowHeight, kCharWidth);
        const ListViewState before = list->viewState();
        view.resizeView(100, 100);
        view.updateScrollRanges(*list);
        view.scrollVertical(ScrollRequest::LineForward);
        view.scrollByKey(kKeyEnd);
        view.blankRepaint(*list);
        EXPECT_TRUE(surface.calls.empty());
        EXPECT_EQ(list->viewState().clientWidth, before.clientWidth);
        EXPECT_EQ(list->viewState().visibleRows, before.visibleRows);
        EXPECT_TRUE(planRows(*list, kRowHeight, kCharWidth).empty());
    }
}

TEST(PaneViewLists, TheViewLetsGoOfItsListWhenItEnds) {
    FileEntryList list(true);
    test::RecordingSurface surface;
    {
        // While the view exists, adding a row to its list reaches the surface.
        PaneView view(list, surface, kRowHeight, kCharWidth);
        list.appendText("A", kRowCodeFile);
        list.finishRow();
        EXPECT_FALSE(surface.calls.empty());
    }
    // Once the view is destroyed, the same list changes record nothing on the surface.
    surface.calls.clear();
    list.resetList();  // would reach a destroyed view if it were still attached
    list.appendText("B", kRowCodeFile);
    list.finishRow();
    EXPECT_TRUE(surface.calls.empty());
}

}  // namespace
}  // namespace kelvra
