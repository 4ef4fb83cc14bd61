/*
 * Runs the instrument file service end to end against the simulator fixture: identification and
 * the drive-level listing, filtered and unfiltered folder listings, copying a selection to the
 * clipboard, and transferFolder and transferTree in all four TransferKind directions. The
 * per-family suite repeats its cases for families 1, 2 and 3, while single tests cover Cancel
 * through cancelAfterSteps, Esc through stopRequested set from onFrameEvent, simulator faults,
 * wrong listed sizes, an empty selection and over-long paths. Most tests first call listVnaView
 * with an empty path, which identifies the instrument. Where steps are counted, a progress box is
 * opened before the transfer and closed after it.
 */
#include <gtest/gtest.h>

#include "FileServiceFixture.h"
#include "instrument/CopyPaste.h"
#include "instrument/InstrumentListing.h"
#include "instrument/TransferEngine.h"
#include "shell/BusyState.h"

namespace kelvra {
namespace {

using test::FileServiceFixture;
using test::trickyBytes;
using test::writeBytes;

// Names come back in row order, so the header row such as C:\DATA\* is element 0.
std::vector<std::string> rowNames(const FileEntryList& list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.rowCount(); ++i) {
        names.push_back(list.nameAt(i));
    }
    return names;
}

// Selects the rows of `names` in `list` (the other rows deselected).
void selectRows(FileEntryList& list, const std::vector<std::string>& names) {
    // Clearing first leaves only the named rows selected; each match is then added with a
    // Ctrl-click so earlier ones stay selected.
    list.setAllSelected(false);
    for (std::int32_t i = 0; i < list.rowCount(); ++i) {
        for (const std::string& name : names) {
            if (list.nameAt(i) == name) {
                list.clickRow(i, kClickCtrl);
            }
        }
    }
}

class FileServicePerFamily : public ::testing::TestWithParam<int> {};

TEST_P(FileServicePerFamily, IdentificationTitleAndDriveLevel) {
    FileServiceFixture f(GetParam());
    ASSERT_TRUE(f.started);
    listVnaView(f.state, f.ui, "");
    EXPECT_TRUE(f.state.instrumentIdentified);
    EXPECT_EQ(f.state.instrumentFamily, GetParam());
    const std::string title = std::string(test::modelOfFamily(GetParam())) + " #SN4711 Files";
    EXPECT_EQ(f.state.vnaWindowTitle, title);
    ASSERT_FALSE(f.ui.titles.empty());
    EXPECT_EQ(f.ui.titles.back(), std::make_pair(SideVna, title));
    // Family 3 lists only the C: drive; the other families also list the A: floppy.
    if (GetParam() == 3) {
        EXPECT_EQ(rowNames(f.state.vnaList), std::vector<std::string>{"[C:] Hard Drive"});
    } else {
        EXPECT_EQ(rowNames(f.state.vnaList),
                  (std::vector<std::string>{"[A:] Floppy Drive", "[C:] Hard Drive"}));
    }
    // The busy bracket: busy, then idle with the Interface command back; the program idle.
    EXPECT_EQ(f.ui.cursors.back(), CursorState::Idle);
    // The Interface command is disabled while busy and enabled again at the end.
    EXPECT_EQ(f.ui.interfaceCommandStates, (std::vector<bool>{false, true}));
    // The listing leaves stopRequested set and clears listingInProgress.
    EXPECT_TRUE(f.state.stopRequested);
    EXPECT_FALSE(f.state.listingInProgress);
    // Family 2 over TCP/IP pauses after every close of the link.
    EXPECT_EQ(f.ui.pausedMs > 0, GetParam() == 2);
}

TEST_P(FileServicePerFamily, ListingWithAndWithoutFilter) {
    FileServiceFixture f(GetParam());
    ASSERT_TRUE(f.started);
    writeBytes(f.vnaRoot() / "DATA" / "B.S2P", "b");
    writeBytes(f.vnaRoot() / "DATA" / "A.CSV", "aa");
    writeBytes(f.vnaRoot() / "DATA" / "SUB" / "X.S2P", "x");
    std::filesystem::create_directories(f.vnaRoot() / "DATA" / "CAL");
    // With the filter *.S2P, the view shows only B.S2P after the pattern row; A.CSV and the
    // folders CAL and SUB are left out.
    f.state.fileFilter = "*.S2P";
    f.state.vnaPath = "C:\\DATA";
    listVnaView(f.state, f.ui, f.state.vnaPath);
    std::vector<std::string> filtered = rowNames(f.state.vnaList);
    ASSERT_FALSE(filtered.empty());
    EXPECT_EQ(filtered[0], "C:\\DATA\\*.S2P");
    EXPECT_EQ(std::vector<std::string>(filtered.begin() + 1, filtered.end()),
              std::vector<std::string>{"B.S2P"});

    // Walks list every entry whatever the filter says; folders first unless family 3.
    FileEntryList scratch(false);
    listInstrumentFolder(f.state, f.ui, scratch, "C:\\DATA", f.state.fileFilter, false);
    std::vector<std::string> all = rowNames(scratch);
    // Five rows: the C:\DATA\* pattern row plus A.CSV, B.S2P, CAL and SUB, whatever the filter.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], "C:\\DATA\\*");
    // Sorting skips the pattern row, because entry order differs between families.
    std::sort(all.begin() + 1, all.end());
    EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end()),
              (std::vector<std::string>{"A.CSV", "B.S2P", "CAL", "SUB"}));
    if (GetParam() != 3) {
        // Outside family 3 the two folders take rows 1 and 2, so row 3 is A.CSV with its 2 bytes,
        // "aa".
        EXPECT_EQ(scratch.kindAt(1), RowKind::Folder);
        EXPECT_EQ(scratch.kindAt(3), RowKind::File);
        EXPECT_EQ(scratch.nameAt(3), "A.CSV");
        EXPECT_EQ(scratch.sizeAt(3), 2u);
    }
}

// Copies a tree PC -> instrument -> instrument -> PC -> PC and compares every byte.
TEST_P(FileServicePerFamily, NestedTreeTravelsAllFourDirections) {
    FileServiceFixture f(GetParam());
    ASSERT_TRUE(f.started);
    const std::filesystem::path source = f.pcRoot() / "SRC";
    // Sizes run from 0 and 1 through the three either side of 16384 to 3 MiB, each written twice
    // with its own seed so no two files hold the same bytes.
    const std::size_t sizes[] = {0, 1, 16383, 16384, 16385, 3 * 1024 * 1024};
    unsigned seed = 1;
    for (const std::size_t size : sizes) {
        const std::string name = "F" + std::to_string(size) + ".BIN";
        writeBytes(source / name, trickyBytes(size, seed++));
        writeBytes(source / "SUB" / "DEEP" / name, trickyBytes(size, seed++));
    }
    std::filesystem::create_directories(source / "SUB" / "EMPTY");
    std::filesystem::create_directories(f.vnaRoot() / "DST");
    listVnaView(f.state, f.ui, "");  // identifies the instrument

    // The rows of SRC, as the PC window would list them, all selected and copied.
    f.state.activeSide = SidePc;
    f.state.pcPath = "C:\\SRC";
    // The PC window lists SRC so that copySelection has rows to gather into the clipboard.
    refreshSide(f.state, f.ui, SidePc);
    f.state.pcList.setAllSelected(true);
    copySelection(f.state, f.ui);
    EXPECT_EQ(f.state.clipboardCount, 6 + 3 + 6);  // 6 files, SUB, DEEP, EMPTY, 6 files

    struct Leg {
        TransferKind kind;
        const char* from;
        const char* to;
        std::filesystem::path result;
    };
    const Leg legs[] = {
        {TransferKind::PcToInstrument, "C:\\SRC", "C:\\DST", f.vnaRoot() / "DST"},
        {TransferKind::InstrumentToInstrument, "C:\\DST", "C:\\DST2", f.vnaRoot() / "DST2"},
        {TransferKind::InstrumentToPc, "C:\\DST2", "C:\\BACK", f.pcRoot() / "BACK"},
        {TransferKind::PcToPc, "C:\\BACK", "C:\\BACK2", f.pcRoot() / "BACK2"},
    };
    // The destination folders already exist before each leg writes into them.
    std::filesystem::create_directories(f.vnaRoot() / "DST2");
    std::filesystem::create_directories(f.pcRoot() / "BACK");
    std::filesystem::create_directories(f.pcRoot() / "BACK2");
    const auto expected = test::treeOf(source);
    for (const Leg& leg : legs) {
        // Each leg uses the clipboard count of 15 as its progress total.
        f.state.dialogs.progressTotal = static_cast<std::uint32_t>(f.state.clipboardCount);
        openProgressBox(f.state, f.ui);
        const std::size_t stepsBefore = f.ui.steps.size();
        // Zero failures are expected; the failure message names the leg by its kind.
        EXPECT_EQ(transferFolder(f.state, f.ui, leg.kind, leg.from, leg.to), 0u)
            << static_cast<int>(leg.kind);
        closeProgressBox(f.state, f.ui);
        // Each leg records 15 steps, one per file and folder of the tree.
        EXPECT_EQ(f.ui.steps.size() - stepsBefore, 15u);
        // Each leg reads the previous leg's destination, so bytes lost in any leg also show in
        // every later comparison.
        EXPECT_EQ(test::treeOf(leg.result), expected) << static_cast<int>(leg.kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FileServicePerFamily, ::testing::Values(1, 2, 3));

TEST(FileService, HelpLangDecidesFamilyOfUnknownModels) {
    // The model is unknown, and identification must settle on family 3.
    FileServiceFixture f(1, {}, true);
    ASSERT_TRUE(f.started);
    listVnaView(f.state, f.ui, "");
    EXPECT_EQ(f.state.instrumentFamily, 3);
}

TEST(FileService, LongNamesListOpenAndTravelInFamily3) {
    FileServiceFixture f(3);
    ASSERT_TRUE(f.started);
    const std::string folder = "Calibration sets of 2024";
    const std::string file = "Through standard port 1 to port 2 (2024).s2p";
    writeBytes(f.vnaRoot() / folder / file, trickyBytes(5000, 3));
    listVnaView(f.state, f.ui, "");
    f.state.vnaPath = "C:\\";
    listVnaView(f.state, f.ui, f.state.vnaPath);
    // Names with spaces and parentheses survive the long-name listing, both for the folder and for
    // the file with its 5000-byte size.
    EXPECT_EQ(rowNames(f.state.vnaList), (std::vector<std::string>{"C:\\*", folder}));
    f.state.vnaPath = "C:\\" + folder;
    listVnaView(f.state, f.ui, f.state.vnaPath);
    ASSERT_EQ(f.state.vnaList.rowCount(), 2);
    EXPECT_EQ(f.state.vnaList.nameAt(1), file);
    EXPECT_EQ(f.state.vnaList.sizeAt(1), 5000u);

    EXPECT_EQ(transferFolder(f.state, f.ui, TransferKind::InstrumentToPc, "C:\\", "C:\\"), 0u);
    EXPECT_EQ(test::readBytes(f.pcRoot() / folder / file), trickyBytes(5000, 3));
}

TEST(FileService, CancelInADeepWalkStartsNoFurtherRow) {
    FileServiceFixture f(1);
    ASSERT_TRUE(f.started);
    for (const char* path : {"A/B/C/F1.BIN", "A/B/C/F2.BIN", "A/B/F3.BIN", "A/F4.BIN", "F5.BIN"}) {
        writeBytes(f.pcRoot() / "SRC" / path, "data");
    }
    listVnaView(f.state, f.ui, "");
    // Rows run A, A\B and then A\B\C, so the Cancel comes while folder C is being made.
    f.ui.cancelAfterSteps = 3;  // Cancel while the third row (C) runs
    // The total of 8 is the five files plus the folders A, B and C.
    f.state.dialogs.progressTotal = 8;
    openProgressBox(f.state, f.ui);
    const std::uint32_t failures =
        transferFolder(f.state, f.ui, TransferKind::PcToInstrument, "C:\\SRC", "C:\\");
    closeProgressBox(f.state, f.ui);
    // Cancel counts as no failure: C exists but stays empty, and F5.BIN at the top level is never
    // started.
    EXPECT_EQ(failures, 0u);
    EXPECT_EQ(f.ui.steps.size(), 3u);
    EXPECT_TRUE(std::filesystem::is_directory(f.vnaRoot() / "A" / "B" / "C"));
    EXPECT_FALSE(std::filesystem::exists(f.vnaRoot() / "A" / "B" / "C" / "F1.BIN"));
    EXPECT_FALSE(std::filesystem::exists(f.vnaRoot() / "F5.BIN"));
}

TEST(FileService, StopRequestDuringATransferFailsTheRestWithoutPcFiles) {
    FileServiceFixture f(1);
    // The fixture runs over TCP/IP here.
    ASSERT_TRUE(f.state.link.interfaceKind == KindTcpip);
    writeBytes(f.vnaRoot() / "BIG.BIN", trickyBytes(3 * 1024 * 1024, 5));
    writeBytes(f.vnaRoot() / "SMALL.BIN", "small");
    listVnaView(f.state, f.ui, "");
    f.simulator.setFaults(sim::Faults{std::nullopt, 0, 1024 * 1024, {}, {}});
    // Esc pressed during the first wait of the big file's transfer.
    const std::uint64_t start = f.ui.frameEvents;
    f.ui.onFrameEvent = [&](std::uint64_t n) {
        if (n == start + 3) {
            f.state.stopRequested = true;
        }
    };
    FileEntryList rows(false);
    for (const char* name : {"BIG.BIN", "SMALL.BIN"}) {
        rows.appendText(name, kRowCodeFile);
        rows.finishRow();
    }
    // Both rows count as failures once the stop is seen, and neither leaves a file on the PC, not
    // even part of BIG.BIN.
    EXPECT_EQ(transferTree(f.state, f.ui, rows, TransferKind::InstrumentToPc, "C:\\", "C:\\", true),
              2u);
    EXPECT_FALSE(std::filesystem::exists(f.pcRoot() / "BIG.BIN"));
    EXPECT_FALSE(std::filesystem::exists(f.pcRoot() / "SMALL.BIN"));
}

TEST(FileService, ConnectionClosedMidBlockFailsTheRowAndLeavesNoFile) {
    FileServiceFixture f(1);
    ASSERT_TRUE(f.started);
    writeBytes(f.vnaRoot() / "BIG.BIN", trickyBytes(3 * 1024 * 1024, 7));
    listVnaView(f.state, f.ui, "");
    f.simulator.setFaults(sim::Faults{std::uint64_t{1024 * 1024}, 0, 0, {}, {}});
    // Rows are built by hand: text, row code, optional size, then finishRow to commit the row.
    FileEntryList rows(false);
    rows.appendText("BIG.BIN", kRowCodeFile);
    rows.setFillRowSize(3 * 1024 * 1024);
    rows.finishRow();
    EXPECT_EQ(transferTree(f.state, f.ui, rows, TransferKind::InstrumentToPc, "C:\\", "C:\\", true),
              1u);
    EXPECT_TRUE(test::treeOf(f.pcRoot()).empty());
}

TEST(FileService, ListedSizeDoesNotCutTheFile) {
    FileServiceFixture f(1);
    ASSERT_TRUE(f.started);
    const std::string content = trickyBytes(2'000'123, 9);  // more than six size columns hold
    writeBytes(f.vnaRoot() / "LARGE.BIN", content);
    writeBytes(f.pcRoot() / "GROWN.BIN", content);
    listVnaView(f.state, f.ui, "");
    FileEntryList rows(false);
    rows.appendText("LARGE.BIN", kRowCodeFile);
    rows.setFillRowSize(10);  // a wrong listed size
    rows.finishRow();
    // The copy reads to the real end of the file, not the 10 bytes the row claims.
    EXPECT_EQ(transferTree(f.state, f.ui, rows, TransferKind::InstrumentToPc, "C:\\", "C:\\", true),
              0u);
    EXPECT_EQ(test::readBytes(f.pcRoot() / "LARGE.BIN"), content);

    // And the other way, a file that grew after it was listed goes whole.
    FileEntryList pcRows(false);
    pcRows.appendText("GROWN.BIN", kRowCodeFile);
    pcRows.setFillRowSize(1);
    pcRows.finishRow();
    EXPECT_EQ(
        transferTree(f.state, f.ui, pcRows, TransferKind::PcToInstrument, "C:\\", "C:\\", true),
        0u);
    EXPECT_EQ(test::readBytes(f.vnaRoot() / "GROWN.BIN"), content);
}

TEST(FileService, CopyCountsFoldersAndRefusesAnEmptySelection) {
    FileServiceFixture f(1);
    ASSERT_TRUE(f.started);
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
        writeBytes(f.vnaRoot() / "SET" / name, name);
    }
    listVnaView(f.state, f.ui, "");
    f.state.activeSide = SideVna;
    f.state.vnaPath = "C:\\";
    listVnaView(f.state, f.ui, f.state.vnaPath);
    f.state.frameTitle = "KELVRA";
    // With nothing selected the notice names the instrument window and uses the frame title as its
    // caption, and the clipboard stays empty.
    copySelection(f.state, f.ui);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "No files selected in KT7200 #SN4711 Files");
    EXPECT_EQ(f.ui.messages[0].caption, "KELVRA");
    EXPECT_EQ(f.state.clipboardCount, 0);

    selectRows(f.state.vnaList, {"SET"});
    copySelection(f.state, f.ui);
    // The count of 4 is SET plus its three files, while clipboardList holds only the selected row
    // SET.
    EXPECT_EQ(f.state.clipboardCount, 4);
    EXPECT_EQ(f.state.clipboardSide, SideVna);
    EXPECT_EQ(f.state.clipboardFolder, "C:\\");
    EXPECT_EQ(rowNames(f.state.clipboardList), std::vector<std::string>{"SET"});
}

TEST(FileService, PathsOver259CharactersFailTheirRow) {
    FileServiceFixture f(3);
    ASSERT_TRUE(f.started);
    listVnaView(f.state, f.ui, "");
    const std::string deep = "C:\\" + std::string(250, 'd');
    FileEntryList rows(false);
    rows.appendText(std::string(20, 'n'), kRowCodeFile);
    rows.finishRow();
    EXPECT_EQ(transferTree(f.state, f.ui, rows, TransferKind::PcToInstrument, "C:\\", deep, true),
              1u);
}

}  // namespace
}  // namespace kelvra
