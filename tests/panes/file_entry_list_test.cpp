/*
 * Tests FileEntryList, a row store that is filled by appendText, setFillRowSize and finishRow, or
 * by appendEntry. A displayed list starts at 250 rows and a scratch list at 100, and the list
 * grows by that same step once more than three quarters of its rows are used. A storage limit can
 * stop growth or stop the list from getting storage at all. The tests cover how names are cut, how
 * rows sort, and how clicks and select-all change the selection and the anchor row. RecordingView
 * records the calls a list makes to its view, and the tests show that only displayed lists make
 * them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "panes/FileEntryList.h"

namespace kelvra {
namespace {

// The order is text first, then size, then finishRow, which stores the row and sets the fill
// length back to 0.
void addRow(FileEntryList& list, std::string_view text, RowCode code, std::uint32_t size = 0) {
    list.appendText(text, code);
    list.setFillRowSize(size);
    list.finishRow();
}

void addFiles(FileEntryList& list, int count) {
    for (int i = 0; i < count; ++i) {
        // Each file's size is its index, so rows can still be told apart after the storage has
        // grown.
        addRow(list, "f" + std::to_string(i), kRowCodeFile, static_cast<std::uint32_t>(i));
    }
}

// Records what a displayed list asks of its window.
class RecordingView : public ListView {
  public:
    // With 16-pixel rows, the default 1200-pixel client height gives the 75 visible rows checked
    // in the reset test.
    std::int32_t rowHeight() const override { return 16; }
    void updateScrollRanges(FileEntryList& list) override {
        // Logs the row count at the moment of the call. The reset test uses this to see one call
        // per finished row.
        calls.push_back("ranges:" + std::to_string(list.rowCount()));
    }
    void blankRepaint(FileEntryList&) override { calls.push_back("blank"); }
    std::vector<std::string> calls;
};

TEST(FileEntryList, StartsEmptyWithTheInitialCapacityAndViewDefaults) {
    for (bool displayed : {true, false}) {
        SCOPED_TRACE(displayed);
        FileEntryList list(displayed);
        // visibleRows starts out equal to the capacity, before anything has been measured.
        const std::int32_t capacity = displayed ? 250 : 100;
        EXPECT_TRUE(list.hasStorage());
        EXPECT_EQ(list.capacity(), capacity);
        EXPECT_EQ(list.rowCount(), 0);
        EXPECT_EQ(list.anchorRow(), -1);
        EXPECT_EQ(list.widestRow(), 0);
        EXPECT_EQ(list.viewState().visibleRows, capacity);
        EXPECT_EQ(list.viewState().clientWidth, 1600);
        EXPECT_EQ(list.viewState().clientHeight, 1200);
        EXPECT_EQ(list.viewState().visibleColumns, 200);
        EXPECT_EQ(list.topRow(), 0);
        for (const BitmapInfo& icon : list.icons()) {
            EXPECT_TRUE(icon.valid);
        }
    }
}

struct GrowthCase {
    bool displayed;
    int rowsFinished;
    std::int32_t capacity;
};

class FileEntryListGrowth : public testing::TestWithParam<GrowthCase> {};

// "More than three quarters" is strict. At capacity 250, 187 rows stay below 187.5 and 188 rows
// grow the list to 500. At capacity 500, 375 rows is exactly three quarters, so it takes 376 to
// reach 750. Each step adds the initial capacity again.
TEST_P(FileEntryListGrowth, GrowsOnceMoreThanThreeQuartersFullAndKeepsEveryRow) {
    const GrowthCase c = GetParam();
    FileEntryList list(c.displayed);
    addFiles(list, c.rowsFinished);
    EXPECT_EQ(list.capacity(), c.capacity);
    ASSERT_EQ(list.rowCount(), c.rowsFinished);
    for (int i = 0; i < c.rowsFinished; ++i) {
        ASSERT_EQ(list.nameAt(i), "f" + std::to_string(i));
        ASSERT_EQ(list.sizeAt(i), static_cast<std::uint32_t>(i));
    }
    // The slot just past the last finished row reads as Empty.
    EXPECT_EQ(list.kindAt(c.rowsFinished), RowKind::Empty);

    list.resetList();
    EXPECT_EQ(list.capacity(), c.displayed ? 250 : 100);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.widestRow(), 0);
    EXPECT_EQ(list.fillLength(), 0);
    // The rows of the old listing are gone, also from the storage the next listing writes into.
    addRow(list, "", kRowCodeFile);
    // A row finished with no text must equal a default FileEntry, so nothing from the old listing
    // shows through the reused storage.
    EXPECT_EQ(list.entryAt(0), FileEntry{});
}

INSTANTIATE_TEST_SUITE_P(Steps, FileEntryListGrowth,
                         testing::Values(GrowthCase{true, 187, 250}, GrowthCase{true, 188, 500},
                                         GrowthCase{true, 375, 500}, GrowthCase{true, 376, 750},
                                         GrowthCase{true, 563, 1000}, GrowthCase{false, 75, 100},
                                         GrowthCase{false, 76, 200}, GrowthCase{false, 151, 300}));

// The list keeps one row free, so it holds at most capacity - 1 rows. Rows past that point are
// dropped, including rows added with appendEntry.
TEST(FileEntryList, AFullListThatCannotGrowDropsFurtherRowsSilently) {
    // A storage limit of the initial capacity makes every growth fail.
    FileEntryList list(false, 100);
    addFiles(list, 150);
    EXPECT_EQ(list.capacity(), 100);
    EXPECT_EQ(list.rowCount(), 99);
    EXPECT_EQ(list.nameAt(98), "f98");
    EXPECT_EQ(list.kindAt(99), RowKind::Empty);
    list.appendEntry(FileEntry{false, 1, RowKind::File, 5, "late"});
    EXPECT_EQ(list.rowCount(), 99);

    // Growth that fails only past a limit leaves the list working at its last capacity.
    FileEntryList limited(true, 600);
    // The 600 limit lets the capacity reach 500 but not 750, so the list stops at 499 rows.
    addFiles(limited, 1000);
    EXPECT_EQ(limited.capacity(), 500);
    EXPECT_EQ(limited.rowCount(), 499);
}

TEST(FileEntryList, WithoutStorageEveryOperationDoesNothing) {
    // A limit of 10 is below the initial 250, so the list gets no storage. Every call then leaves
    // the list empty and never reaches the view.
    FileEntryList list(true, 10);
    RecordingView view;
    list.setView(&view);
    EXPECT_FALSE(list.hasStorage());
    list.resetList();
    addRow(list, "a.txt", kRowCodeFile, 4);
    list.appendEntry(FileEntry{true, 1, RowKind::File, 5, "b.txt"});
    list.sortEntries();
    list.setAllSelected(true);
    EXPECT_FALSE(list.clickRow(0, 0));
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.kindAt(0), RowKind::Empty);
    EXPECT_FALSE(list.anySelected());
    EXPECT_EQ(list.topRow(), 0);
    EXPECT_TRUE(view.calls.empty());
}

struct TextCase {
    const char* what;
    bool displayed;
    RowCode code;
    std::string text;
    std::size_t nameLength;
    std::int32_t fillLength;
    std::int32_t displayWidth;
};

class FileEntryListText : public testing::TestWithParam<TextCase> {};

// widestRow changes as soon as the text is appended, before finishRow.
TEST_P(FileEntryListText, CutsTheTextAndCountsTheIconIndent) {
    const TextCase& c = GetParam();
    FileEntryList list(c.displayed);
    list.appendText(c.text, c.code);
    EXPECT_EQ(list.fillLength(), c.fillLength);
    EXPECT_EQ(list.widestRow(), c.fillLength);
    list.finishRow();
    EXPECT_EQ(list.fillLength(), 0);
    EXPECT_EQ(list.nameAt(0), c.text.substr(0, c.nameLength));
    EXPECT_EQ(list.displayWidth(0), c.displayWidth);
    EXPECT_EQ(list.kindAt(0), rowKindOf(c.code));
    EXPECT_EQ(list.entryAt(0).colorIndex, colorIndexOf(c.code));
}

// displayWidth is the stored name's length plus the icon indent in every case: 3 columns for
// files, folders and the path row, and 4 for drives. In a displayed list the name and indent
// together stop at 199 (196 + 3, or 195 + 4), while in a scratch list the name alone stops at 199.
// Names stop at an embedded NUL ("ab"). The fill length is counted differently: 13 for a
// ten-character folder in a displayed list, but 4 for a four-character path in a scratch list.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileEntryListText,
    testing::Values(
        TextCase{"FolderOf10", true, kRowCodeFolder, "0123456789", 10, 13, 13},
        TextCase{"DriveNoLabel", true, kRowCodeDrive, "[D:] ", 5, 9, 9},
        TextCase{"LongFileDisplayed", true, kRowCodeFile, std::string(250, 'x'), 196, 196, 199},
        TextCase{"LongFileScratch", false, kRowCodeFile, std::string(250, 'x'), 199, 199, 202},
        TextCase{"LongDriveDisplayed", true, kRowCodeDrive, std::string(250, 'd'), 195, 195, 199},
        TextCase{"PathInScratch", false, kRowCodePath, "C:\\*", 4, 4, 7},
        TextCase{"CutAtNul", true, kRowCodeFile, std::string("ab\0cd", 5), 2, 5, 5}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.what); });

TEST(FileEntryList, WidestRowKeepsTheLargestFillLengthUntilReset) {
    FileEntryList list(true);
    addRow(list, std::string(40, 'a'), kRowCodeFile);
    addRow(list, "short", kRowCodeFolder);
    // 40 characters plus the 3-column indent make 43. The shorter row that follows does not lower
    // it.
    EXPECT_EQ(list.widestRow(), 43);
    list.resetList();
    EXPECT_EQ(list.widestRow(), 0);
}

TEST(FileEntryList, RowsWithoutTextStayEmptyAndSizesGoOnlyToFileRows) {
    FileEntryList list(false);
    // A row given no text stays a default entry even though it was given a size.
    addRow(list, "", kRowCodeFile, 7);
    // Only file rows keep a size, so this folder stores 0 instead of 9.
    addRow(list, "sub", kRowCodeFolder, 9);
    addRow(list, "x.s2p", kRowCodeFile, 0xFFFFFFFFu);
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.entryAt(0), FileEntry{});
    EXPECT_EQ(list.entryAt(1).size, 0u);
    EXPECT_EQ(list.sizeAt(2), 0xFFFFFFFFu);
}

TEST(FileEntryList, InvalidIndicesGetTheEmptyRowAnswers) {
    FileEntryList list(true);
    addRow(list, "a.txt", kRowCodeFile, 12);
    list.clickRow(0, 0);
    // The indices cover below zero, one past the last row, the capacity, and a value far out of
    // range.
    for (std::int32_t index : {-1, 1, 250, 40000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.kindAt(index), RowKind::Empty);
        EXPECT_EQ(list.sizeAt(index), 0u);
        EXPECT_EQ(list.nameAt(index), "");
        EXPECT_FALSE(list.isSelectedAt(index));
        EXPECT_EQ(list.entryAt(index), FileEntry{});
        EXPECT_EQ(list.displayWidth(index), 0);
        EXPECT_FALSE(list.clickRow(index, 0));
        list.setNameAt(index, "other");
    }
    EXPECT_EQ(list.nameAt(0), "a.txt");
    // Calls with invalid indices must leave the real row's name and the anchor untouched.
    EXPECT_EQ(list.anchorRow(), 0);
}

TEST(FileEntryList, SetNameAtReplacesTheNameCutTo199) {
    FileEntryList list(true);
    addRow(list, "a.txt", kRowCodeFile);
    list.setNameAt(0, "renamed.txt");
    EXPECT_EQ(list.nameAt(0), "renamed.txt");
    list.setNameAt(0, std::string(300, 'n'));
    // setNameAt cuts to 199 characters even in a displayed list, where appended text is cut to
    // 196.
    EXPECT_EQ(list.nameAt(0), std::string(199, 'n'));
}

TEST(FileEntryList, AppendEntryCopiesTheWholeRow) {
    FileEntryList list(false);
    const FileEntry entry{true, 3, RowKind::Folder, 0, "data"};
    list.appendEntry(entry);
    list.appendEntry(FileEntry{false, 1, RowKind::File, 77, std::string(250, 'z')});
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.entryAt(0), entry);
    // appendEntry copies the selected flag as well, so the copied row counts as a selection.
    EXPECT_TRUE(list.anySelected());
    EXPECT_EQ(list.sizeAt(1), 77u);
    EXPECT_EQ(list.nameAt(1).size(), 199u);
}

// The path row stays at index 0, folders come before files, and files sort by name. The sizes
// follow their rows.
TEST(FileEntryList, SortExampleKeepsThePathRowFirst) {
    FileEntryList list(true);
    addRow(list, "C:\\data\\*", kRowCodePath);
    addRow(list, "b.txt", kRowCodeFile, 2);
    addRow(list, "A", kRowCodeFolder);
    addRow(list, "a.txt", kRowCodeFile, 1);
    list.sortEntries();
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.kindAt(0), RowKind::Path);
    EXPECT_EQ(list.nameAt(0), "C:\\data\\*");
    EXPECT_EQ(list.kindAt(1), RowKind::Folder);
    EXPECT_EQ(list.nameAt(1), "A");
    EXPECT_EQ(list.nameAt(2), "a.txt");
    EXPECT_EQ(list.sizeAt(2), 1u);
    EXPECT_EQ(list.nameAt(3), "b.txt");
    EXPECT_EQ(list.sizeAt(3), 2u);
}

// Rows without text go last. "Readme" and "README" keep the order they were added in, although a
// plain byte comparison would put "README" first because 'E' comes before 'e'.
TEST(FileEntryList, SortPutsRowsWithoutTextLastAndKeepsEqualNamesInOrder) {
    FileEntryList list(false);
    addRow(list, "", kRowCodeFile);
    addRow(list, "Readme", kRowCodeFile, 1);
    addRow(list, "README", kRowCodeFile, 2);
    addRow(list, "sub", kRowCodeFolder);
    list.sortEntries();
    EXPECT_EQ(list.nameAt(0), "sub");
    EXPECT_EQ(list.sizeAt(1), 1u);
    EXPECT_EQ(list.sizeAt(2), 2u);
    EXPECT_EQ(list.kindAt(3), RowKind::Empty);
}

// A listing: the Path row, then the files "r1" to "r8" at rows 1 to 8 (folders click alike).
class FileEntryListClick : public testing::Test {
  protected:
    // Row 0 is the path row, odd rows are folders and even rows are files.
    void SetUp() override {
        addRow(list, "C:\\data\\*", kRowCodePath);
        for (int i = 1; i <= 8; ++i) {
            addRow(list, "r" + std::to_string(i), i % 2 == 0 ? kRowCodeFile : kRowCodeFolder);
        }
    }
    std::set<int> selection() const {
        std::set<int> rows;
        for (int i = 0; i < list.rowCount(); ++i) {
            if (list.isSelectedAt(i)) {
                rows.insert(i);
            }
        }
        return rows;
    }
    FileEntryList list{true};
};

struct Click {
    std::int32_t row;
    std::uint16_t flags;
};

struct ClickCase {
    const char* what;
    bool selectAllFirst;
    std::vector<Click> clicks;
    bool lastResult;
    std::set<int> selected;
    std::int32_t anchor;
};

constexpr std::uint16_t kShift = kClickShift;
constexpr std::uint16_t kCtrl = kClickCtrl;
constexpr std::uint16_t kBoth = kClickShift | kClickCtrl;
// Only the Shift and Ctrl bits change how a click behaves. The other bits here are ignored.
constexpr std::uint16_t kOtherBits = 0x0001 | 0x0010;  // buttons: they do not count

class FileEntryListClickTable : public FileEntryListClick,
                                public testing::WithParamInterface<ClickCase> {};

TEST_P(FileEntryListClickTable, AppliesTheClicks) {
    const ClickCase& c = GetParam();
    if (c.selectAllFirst) {
        list.setAllSelected(true);
        EXPECT_EQ(list.anchorRow(), -1);
    }
    bool result = false;
    for (const Click& click : c.clicks) {
        result = list.clickRow(click.row, click.flags);
    }
    EXPECT_EQ(result, c.lastResult);
    EXPECT_EQ(selection(), c.selected);
    EXPECT_EQ(list.anchorRow(), c.anchor);
}

// clickRow returns whether the clicked row ends up selected. A plain click adds the row without
// clearing others, and Ctrl toggles the row. Shift selects from the anchor to the row, keeps other
// selected rows, and moves the anchor to the row. With no anchor (-1), Shift selects only that
// row. Ctrl and Shift together act like a plain click, so a second click does not toggle the row
// off. Clicks on the path row return false and change nothing, including the anchor.
INSTANTIATE_TEST_SUITE_P(
    Clicks, FileEntryListClickTable,
    testing::Values(
        ClickCase{"ShiftWithoutAnchorSelectsOnlyTheRow", true, {{4, kShift}}, true, {4}, 4},
        ClickCase{"ShiftExtendsFromTheAnchorKeepingOthers",
                  false,
                  {{7, kCtrl}, {5, 0}, {2, kShift}},
                  true,
                  {2, 3, 4, 5, 7},
                  2},
        ClickCase{"ShiftRangeDownwards", false, {{2, 0}, {4, kShift}}, true, {2, 3, 4}, 4},
        ClickCase{"PlainClickAddsToTheSelection", false, {{1, 0}, {3, 0}}, true, {1, 3}, 3},
        ClickCase{"CtrlTogglesASelectedRowOff", false, {{3, 0}, {3, kCtrl}}, false, {}, 3},
        ClickCase{"CtrlTogglesOn", false, {{3, kCtrl}}, true, {3}, 3},
        ClickCase{
            "CtrlShiftActsAsAPlainClick", false, {{2, 0}, {6, kBoth}, {6, kBoth}}, true, {2, 6}, 6},
        ClickCase{"OtherBitsDoNotCount", false, {{3, 0}, {3, kOtherBits}}, true, {3}, 3},
        ClickCase{"PathRowIsNotClickable", false, {{3, 0}, {0, 0}}, false, {3}, 3},
        ClickCase{"PathRowWithShiftChangesNothing", false, {{3, 0}, {0, kShift}}, false, {3}, 3},
        ClickCase{"SelectAllLeavesThePathRow", true, {}, false, {1, 2, 3, 4, 5, 6, 7, 8}, -1}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.what); });

TEST(FileEntryList, DriveRowsAreNeitherClickedNorSelected) {
    FileEntryList list(true);
    addRow(list, "[C:] SYSTEM", kRowCodeDrive);
    addRow(list, "[D:] ", kRowCodeDrive);
    // Drive rows refuse clicks with or without Ctrl, and select-all skips them, so the anchor
    // stays -1.
    EXPECT_FALSE(list.clickRow(1, 0));
    EXPECT_FALSE(list.clickRow(0, kCtrl));
    list.setAllSelected(true);
    EXPECT_FALSE(list.anySelected());
    EXPECT_EQ(list.anchorRow(), -1);
}

TEST_F(FileEntryListClick, SetAllSelectedOffClearsEverySelectionAndTheAnchor) {
    list.clickRow(2, 0);
    list.clickRow(5, 0);
    list.setAllSelected(false);
    EXPECT_TRUE(selection().empty());
    EXPECT_FALSE(list.anySelected());
    // Clearing the selection also clears the anchor, so a later Shift click selects a single row.
    EXPECT_EQ(list.anchorRow(), -1);
}

TEST(FileEntryList, ResetReturnsToTheInitialCapacityAndBlanksTheWindow) {
    FileEntryList list(true);
    RecordingView view;
    list.setView(&view);
    addFiles(list, 200);
    EXPECT_EQ(list.capacity(), 500);
    // 1200 pixels of rows 16 pixels high.
    EXPECT_EQ(list.viewState().visibleRows, 75);
    ASSERT_EQ(view.calls.size(), 200u);
    EXPECT_EQ(view.calls.front(), "ranges:1");
    EXPECT_EQ(view.calls.back(), "ranges:200");

    view.calls.clear();
    list.viewState().clientHeight = 8;
    list.resetList();
    EXPECT_EQ(list.capacity(), 250);
    // 8 / 16 would give 0, but the reset reports 1 visible row.
    EXPECT_EQ(list.viewState().visibleRows, 1);
    // Reset first reports 0 rows to the view and then asks for a blank repaint, in that order.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"ranges:0", "blank"}));
}

TEST(FileEntryList, AScratchListNeverCallsAView) {
    FileEntryList list(false);
    RecordingView view;
    list.setView(&view);
    addFiles(list, 120);
    // The 120 rows passed 75 and grew the scratch list to 200, and visibleRows follows the
    // capacity instead of a view.
    EXPECT_EQ(list.viewState().visibleRows, 200);
    list.resetList();
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(list.viewState().visibleRows, 100);
}

}  // namespace
}  // namespace kelvra
