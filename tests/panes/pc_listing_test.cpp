/*
 * Checks the PC side's listings against a temporary folder mapped as drive C: through a
 * DriveTable. listPcFolder fills a FileEntryList with a Path row naming the folder and filter,
 * then the folders, then the files, each group in name order, and sets the stop flag passed to it.
 * listPcDrives lists the table's drives, and refreshPcWindow wraps a listing between a busy cursor
 * and an idle cursor. Rows are compared as Row values so that a mismatch prints every field.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "panes/PcListing.h"
#include "shell/ProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

// One row as the tests compare it. Size defaults to 0, so expected Path, Folder and Drive rows can
// leave it out, and the defaulted == lets EXPECT_EQ compare whole vectors.
struct Row {
    RowKind kind;
    std::string name;
    std::uint32_t size = 0;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this through argument-dependent lookup and uses it to print a Row in failure
// messages, with the kind shown as its number.
void PrintTo(const Row& row, std::ostream* os) {
    *os << "{" << static_cast<int>(row.kind) << ", \"" << row.name << "\", " << row.size << "}";
}

std::vector<Row> rowsOf(const FileEntryList& list) {
    std::vector<Row> rows;
    for (std::int32_t i = 0; i < list.rowCount(); ++i) {
        rows.push_back(Row{list.kindAt(i), list.nameAt(i), list.sizeAt(i)});
    }
    return rows;
}

// Writes the given number of 'x' bytes; 0 gives an empty file.
void writeFile(const fs::path& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'x');
}

// Drive C: is a temporary folder holding C:\data with folders, files, a hidden file and folder,
// a read-only file, a FIFO and an empty folder.
class PcListing : public testing::Test {
  protected:
    // old.txt is made a folder, so the filter tests meet a folder whose name matches. locked.txt
    // is made read-only and pipe is a FIFO, so the listing meets both kinds of entry.
    void SetUp() override {
        const fs::path root = temp.path() / "c";
        data = root / "data";
        fs::create_directories(data / "A");
        fs::create_directories(data / "sub");
        fs::create_directories(data / "old.txt");
        fs::create_directories(data / ".config");
        fs::create_directories(root / "empty");
        writeFile(data / "b.txt", 3);
        writeFile(data / "a.txt", 10);
        writeFile(data / "notes.s2p", 7);
        writeFile(data / ".hidden", 1);
        writeFile(data / "locked.txt", 4);
        fs::permissions(data / "locked.txt", fs::perms::owner_read);
        ASSERT_EQ(::mkfifo((data / "pipe").c_str(), 0600), 0);
        drives.add(DriveMapping{'C', root.string(), DriveType::Fixed, "SYSTEM", true});
    }

    test::TempDir temp;
    fs::path data;
    DriveTable drives;
    FileEntryList list{true};
    // Set by each listing call; tests that list twice clear it in between.
    bool stop = false;
};

// The Path row is the folder, a backslash and *, since the filter is empty. Hidden and read-only
// entries appear, while the FIFO and the . and .. entries do not. Folders sort before files, and
// .config sorts ahead of A.
TEST_F(PcListing, ListsFoldersThenFilesAfterThePathRowAndLeavesOutDotsAndPipes) {
    listPcFolder(list, drives, "C:\\data", "", true, stop);
    const std::vector<Row> expected = {
        {RowKind::Path, "C:\\data\\*"},   {RowKind::Folder, ".config"},
        {RowKind::Folder, "A"},           {RowKind::Folder, "old.txt"},
        {RowKind::Folder, "sub"},         {RowKind::File, ".hidden", 1},
        {RowKind::File, "a.txt", 10},     {RowKind::File, "b.txt", 3},
        {RowKind::File, "locked.txt", 4}, {RowKind::File, "notes.s2p", 7},
    };
    EXPECT_EQ(rowsOf(list), expected);
    EXPECT_TRUE(stop);
}

// The root already ends in a backslash, so only * is added.
TEST_F(PcListing, TheRootGivesNoDoubledBackslash) {
    listPcFolder(list, drives, "C:\\", "", false, stop);
    EXPECT_EQ(rowsOf(list), (std::vector<Row>{{RowKind::Path, "C:\\*"},
                                              {RowKind::Folder, "data"},
                                              {RowKind::Folder, "empty"}}));
}

// With the switch on, *.txt drops the folders A, sub and .config but keeps the folder old.txt.
// With it off, the Path row shows * and all nine entries follow it, ten rows in all.
TEST_F(PcListing, TheFilterAppliesToFoldersTooButOnlyWhenSwitchedOn) {
    listPcFolder(list, drives, "C:\\data", "*.txt", true, stop);
    EXPECT_EQ(rowsOf(list), (std::vector<Row>{{RowKind::Path, "C:\\data\\*.txt"},
                                              {RowKind::Folder, "old.txt"},
                                              {RowKind::File, "a.txt", 10},
                                              {RowKind::File, "b.txt", 3},
                                              {RowKind::File, "locked.txt", 4}}));

    // A walk lists everything whatever the filter.
    FileEntryList scratch(false);
    listPcFolder(scratch, drives, "C:\\data", "*.txt", false, stop);
    EXPECT_EQ(scratch.nameAt(0), "C:\\data\\*");
    EXPECT_EQ(scratch.rowCount(), 10);
}

// An empty folder, a missing folder and an unmapped drive letter each leave only the Path row,
// built the way pcSearchPath builds it with *.
TEST_F(PcListing, AFolderThatCannotBeListedKeepsOnlyItsPathRow) {
    for (const char* folder : {"C:\\empty", "C:\\missing", "Q:\\data"}) {
        SCOPED_TRACE(folder);
        listPcFolder(list, drives, folder, "", true, stop);
        ASSERT_EQ(list.rowCount(), 1);
        EXPECT_EQ(list.nameAt(0), pcSearchPath(folder, "*"));
        EXPECT_EQ(list.kindAt(0), RowKind::Path);
    }
}

// The folder is 3 + 200 + 1 + 53 = 257 characters. With the switch off, the search path adds \* to
// make 259 and the folder is listed. With it on, the filter makes \?* for 260, only the Path row
// remains, and stop is still set.
TEST_F(PcListing, ASearchPathLongerThan259CharactersIsNotSearched) {
    // "C:\" + 200 + "\" + 53 characters: a 257-character folder.
    const std::string first(200, 'f');
    const std::string second(53, 's');
    fs::create_directories(temp.path() / "c" / first / second / "inside");
    const std::string folder = "C:\\" + first + "\\" + second;
    ASSERT_EQ(folder.size(), 257u);

    listPcFolder(list, drives, folder, "?*", false, stop);  // "\*": 259 characters
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.nameAt(1), "inside");

    stop = false;
    listPcFolder(list, drives, folder, "?*", true, stop);  // "\?*": 260 characters
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.kindAt(0), RowKind::Path);
    EXPECT_TRUE(stop);
}

// 5 << 30 is 5,368,709,120 bytes; taking away 2^32, which is 4 << 30, leaves 1 << 30.
TEST_F(PcListing, AFileOfFiveGibibytesIsListedWithTheLow32BitsOfItsSize) {
    std::error_code error;
    writeFile(data / "huge.bin", 0);
    fs::resize_file(data / "huge.bin", 5ull << 30, error);
    if (error) {
        GTEST_SKIP() << "no sparse 5 GiB file here: " << error.message();
    }
    listPcFolder(list, drives, "C:\\data", "huge.*", true, stop);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.sizeAt(1), 1u << 30);
}

// The names f1000 to f1399 all have the same length, so name order matches creation order. The
// test expects a capacity of 750 after 401 rows, and 250 once a one-row listing follows.
TEST_F(PcListing, ALargeFolderGrowsTheListAndTheNextListingShrinksIt) {
    const fs::path many = temp.path() / "c" / "many";
    fs::create_directories(many);
    for (int i = 0; i < 400; ++i) {
        writeFile(many / ("f" + std::to_string(1000 + i)), 0);
    }
    listPcFolder(list, drives, "C:\\many", "", true, stop);
    EXPECT_EQ(list.rowCount(), 401);
    EXPECT_EQ(list.capacity(), 750);
    EXPECT_EQ(list.nameAt(1), "f1000");
    EXPECT_EQ(list.nameAt(400), "f1399");

    listPcFolder(list, drives, "C:\\empty", "", true, stop);
    EXPECT_EQ(list.capacity(), 250);
    EXPECT_EQ(list.rowCount(), 1);
}

class PcDriveList : public testing::Test {
  protected:
    fs::path folder(const char* name) {
        const fs::path path = temp.path() / name;
        fs::create_directories(path);
        return path;
    }
    test::TempDir temp;
};

// The drives are added out of letter order and listed as A, C, D, N, R. Z maps to a folder that
// does not exist and is left out. The removable drive shows Removeable Media in place of its
// label. D, whose last field is false, and N, with an empty label, show nothing after the letter.
// The 300-character label is cut to 190.
TEST_F(PcDriveList, ListsDrivesInLetterOrderWithTheirLabels) {
    DriveTable drives;
    drives.add(DriveMapping{'D', folder("d").string(), DriveType::CdRom, "DISC", false});
    drives.add(DriveMapping{'C', folder("c").string(), DriveType::Fixed, "SYSTEM", true});
    drives.add(DriveMapping{'A', folder("a").string(), DriveType::Removable, "FLOPPY", true});
    drives.add(DriveMapping{'N', folder("n").string(), DriveType::Remote, "", true});
    drives.add(DriveMapping{'Z', (temp.path() / "gone").string(), DriveType::Fixed, "X", true});
    drives.add(
        DriveMapping{'R', folder("r").string(), DriveType::RamDisk, std::string(300, 'L'), true});

    FileEntryList list(true);
    listPcDrives(list, drives);
    EXPECT_EQ(rowsOf(list), (std::vector<Row>{{RowKind::Drive, "[A:] Removeable Media"},
                                              {RowKind::Drive, "[C:] SYSTEM"},
                                              {RowKind::Drive, "[D:] "},
                                              {RowKind::Drive, "[N:] "},
                                              {RowKind::Drive, "[R:] " + std::string(190, 'L')}}));
    EXPECT_EQ(list.displayWidth(2), 9);
    EXPECT_EQ(list.entryAt(1).colorIndex, 4);
}

// With no path the window lists the drives, shows Busy then Idle, and leaves busy false. With
// C:\data and *.txt, the filter removes the folder sub and the file y.s2p, and the cursor log
// gains two more entries.
TEST_F(PcDriveList, RefreshListsTheDrivesOrTheFolderInsideTheBusyBracket) {
    DriveTable drives;
    const fs::path c = folder("c");
    fs::create_directories(c / "data" / "sub");
    writeFile(c / "data" / "x.txt", 2);
    writeFile(c / "data" / "y.s2p", 2);
    drives.add(DriveMapping{'C', c.string(), DriveType::Fixed, "SYSTEM", true});
    ProgramState state(drives);
    test::ScriptedUserInterface ui(state.dialogs);

    refreshPcWindow(state, ui, "");
    EXPECT_EQ(rowsOf(state.pcList), (std::vector<Row>{{RowKind::Drive, "[C:] SYSTEM"}}));
    EXPECT_EQ(ui.cursors, (std::vector<CursorState>{CursorState::Busy, CursorState::Idle}));
    EXPECT_FALSE(state.busy);
    EXPECT_TRUE(state.stopRequested);

    state.stopRequested = false;
    state.fileFilter = "*.txt";
    state.pcPath = "C:\\data";
    refreshPcWindow(state, ui, state.pcPath);
    EXPECT_EQ(rowsOf(state.pcList),
              (std::vector<Row>{{RowKind::Path, "C:\\data\\*.txt"}, {RowKind::File, "x.txt", 2}}));
    EXPECT_EQ(ui.cursors.size(), 4u);
    EXPECT_TRUE(state.stopRequested);
}

}  // namespace
}  // namespace kelvra
