/*
 * Drives VolumeWindowLogic, the input handling of the PC and VNA volume windows, without a screen.
 * Each TestWindow joins a PaneView on a RecordingSurface with the logic, and counts what the logic
 * asks of its window through VolumeWindowPort. Both windows share one VolumeMouseState, so a drag
 * pressed in one window is seen when the mouse moves or is released over the other. The fixture
 * lists a PC folder through FileServiceFixture and feeds in presses, moves, releases, keys and
 * commands in order. The tests then check selection, clipboard, messages, cursors, paths and the
 * active side.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RecordingSurface.h"
#include "instrument/FileServiceFixture.h"
#include "instrument/InstrumentListing.h"
#include "panes/VolumeWindowLogic.h"
#include "shell/BusyState.h"
#include "shell/Sides.h"

namespace kelvra {
namespace {

constexpr std::int32_t kRowHeight = 16;
constexpr std::int32_t kCharWidth = 8;
// The message text expected when a drag is dropped back into its own window.
constexpr const char* kSameFolder = "Drag and Drop to the same Folder not allowed!";

// The scripted user, with a command palette that can be open.
class PaletteUi : public test::ScriptedUserInterface {
  public:
    using ScriptedUserInterface::ScriptedUserInterface;
    // Returns whether a palette was open and closes it, so the logic can tell a press that only
    // closes the palette from one that should open it.
    bool closeCommandPalette() override {
        const bool wasOpen = paletteOpen;
        paletteOpen = false;
        return wasOpen;
    }
    bool paletteOpen = false;
};

// One volume window without a screen: its pane view on a recording surface, its logic, and a
// port that counts what the logic asked of the window.
class TestWindow final : public VolumeWindowPort {
  public:
    // Members are built in declaration order, ui_, activate_, surface, view and then logic, so the
    // view gets a built surface and the logic gets a built view and port. listOf picks the list of
    // the given side.
    TestWindow(ProgramState& state, PaletteUi& ui, Side side, VolumeMouseState& mouse,
               std::function<void(Side)> activate)
        : ui_(ui),
          activate_(std::move(activate)),
          view(listOf(state, side), surface, kRowHeight, kCharWidth),
          logic(state, ui, side, mouse, view, *this) {
        view.resizeView(800, 20 * kRowHeight);
    }

    // Passes the request on to the fixture, which marks this side active and the other one
    // inactive.
    void activateThisWindow() override {
        ++activationRequests;
        activate_(logic.side());
    }
    // Marks the palette open so that the next closeCommandPalette reports it.
    void openCommandPaletteAtMouse() override {
        ++palettesOpened;
        ui_.paletteOpen = true;
    }
    void invalidateThisWindow() override { ++invalidations; }
    void paintThisWindowNow() override { ++paints; }

    int activationRequests = 0;
    int palettesOpened = 0;
    int invalidations = 0;
    int paints = 0;

  private:
    PaletteUi& ui_;
    std::function<void(Side)> activate_;

  public:
    test::RecordingSurface surface;
    PaneView view;
    VolumeWindowLogic logic;
};

// The two windows of a frame over a PC folder C:\ holding a folder and two files, and an
// instrument simulator with an empty drive C:.
class VolumeWindowTest : public ::testing::Test {
  protected:
    VolumeWindowTest() {
        test::writeBytes(f.pcRoot() / "logs" / "inner.txt", "inner");
        test::writeBytes(f.pcRoot() / "alpha.txt", alphaBytes);
        test::writeBytes(f.pcRoot() / "beta.txt", "b");
        f.state.pcWindowTitle = "TESTPC Files";
        activate(SidePc);
        f.state.pcPath = "C:\\";
        refreshSide(f.state, f.ui, SidePc);
    }

    // Each window learns whether it is now the active one.
    void activate(Side side) {
        pc.logic.activated(side == SidePc);
        vna.logic.activated(side == SideVna);
    }

    // Window positions of a row: on its name, and right of its name.
    static std::int32_t rowY(std::int32_t row) { return row * kRowHeight + 4; }
    // 34 pixels lies in column 4, on the text of every name in C:\; 240 pixels is column 30, past
    // the end of each of them.
    static constexpr std::int32_t kOnName = 4 * kCharWidth + 2;
    static constexpr std::int32_t kBeside = 30 * kCharWidth;
    // Rows of the listing of C:\.
    static constexpr std::int32_t kPathRow = 0;
    static constexpr std::int32_t kLogsRow = 1;
    static constexpr std::int32_t kAlphaRow = 2;
    static constexpr std::int32_t kBetaRow = 3;

    FileEntryList& pcList() { return f.state.pcList; }

    // The copy test compares the pasted file with these bytes.
    const std::string alphaBytes = test::trickyBytes(5000, 3);
    test::FileServiceFixture f{1};
    PaletteUi ui{f.state.dialogs};
    VolumeMouseState mouse;
    // Both windows share one mouse state, and activating either of them goes through the fixture's
    // activate.
    TestWindow pc{f.state, ui, SidePc, mouse, [this](Side s) { activate(s); }};
    TestWindow vna{f.state, ui, SideVna, mouse, [this](Side s) { activate(s); }};
};

// A plain press on a name adds that row to the selection and records it as the pressed row.
// Presses on the Path row or below the last row return Default and leave no pressed row. A press
// beside a name clears the whole selection and invalidates the window once.
TEST_F(VolumeWindowTest, ClicksSelectOnNamesAndClearBesideThem) {
    ASSERT_EQ(pcList().nameAt(kAlphaRow), "alpha.txt");
    ASSERT_EQ(pcList().nameAt(kBetaRow), "beta.txt");

    EXPECT_EQ(pc.logic.leftPress(kOnName, rowY(kAlphaRow), 0), InputResult::Handled);
    pc.logic.leftRelease();
    EXPECT_EQ(pc.logic.leftPress(kOnName, rowY(kBetaRow), 0), InputResult::Handled);
    pc.logic.leftRelease();
    EXPECT_TRUE(pcList().isSelectedAt(kAlphaRow));  // a plain click keeps the others
    EXPECT_TRUE(pcList().isSelectedAt(kBetaRow));
    EXPECT_EQ(pc.logic.pressedRow(), kBetaRow);

    // The Path row and the space below the rows change nothing.
    EXPECT_EQ(pc.logic.leftPress(kOnName, rowY(kPathRow), 0), InputResult::Default);
    EXPECT_EQ(pc.logic.leftPress(kOnName, rowY(12), 0), InputResult::Default);
    EXPECT_EQ(pc.logic.pressedRow(), -1);
    EXPECT_TRUE(pcList().isSelectedAt(kAlphaRow));

    const int before = pc.invalidations;
    EXPECT_EQ(pc.logic.leftPress(kBeside, rowY(kBetaRow), 0), InputResult::Handled);
    EXPECT_FALSE(pcList().anySelected());
    EXPECT_EQ(pc.invalidations, before + 1);
    pc.logic.leftRelease();
    EXPECT_FALSE(mouse.leftButtonDown);
}

// A drag starts only when dx * dx + dy * dy passes 64. So 8,0 gives 64 and 5,6 gives 61, and
// neither starts; 6,7 gives 85 and -9,0 gives 81, and both start. Each case begins with an empty
// clipboard, no selection and an empty cursor log. A drag that starts puts the pressed row in the
// clipboard, deselects it and sets the drag cursor.
TEST_F(VolumeWindowTest, ADragStartsOnlyBeyondEightPixels) {
    struct Case {
        std::int32_t dx;
        std::int32_t dy;
        bool starts;
    };
    const Case cases[] = {{8, 0, false}, {0, -8, false}, {5, 6, false},
                          {6, 7, true},  {-9, 0, true},  {0, 9, true}};
    for (const Case& c : cases) {
        forgetClipboard(f.state);
        pcList().setAllSelected(false);
        ui.cursors.clear();
        const std::int32_t x = kOnName + 20;
        const std::int32_t y = rowY(kAlphaRow);
        pc.logic.leftPress(x, y, 0);
        const InputResult result = pc.logic.mouseMove(x + c.dx, y + c.dy);
        EXPECT_EQ(mouse.dragActive, c.starts) << c.dx << "," << c.dy;
        EXPECT_EQ(result, c.starts ? InputResult::Handled : InputResult::Default);
        if (c.starts) {
            EXPECT_EQ(f.state.clipboardCount, 1);
            EXPECT_EQ(f.state.clipboardList.nameAt(0), "alpha.txt");
            EXPECT_EQ(ui.cursors, std::vector<CursorState>{CursorState::Drag});
            EXPECT_FALSE(pcList().anySelected());  // gathered rows are deselected
        } else {
            EXPECT_EQ(f.state.clipboardCount, 0);
            EXPECT_TRUE(pcList().isSelectedAt(kAlphaRow));
        }
        pc.logic.leftRelease();
        EXPECT_FALSE(mouse.leftButtonDown);
        EXPECT_FALSE(mouse.dragActive);
    }
}

// None of these starts a drag: a ctrl press that deselects the row, a press beside the text, a
// move after the release, or a move after leftButtonIsUp has reported the button up.
TEST_F(VolumeWindowTest, NoDragFromADeselectingPressBesideTheTextOrWithoutAPress) {
    pc.logic.leftPress(kOnName, rowY(kAlphaRow), 0);
    pc.logic.leftRelease();
    ASSERT_TRUE(pcList().isSelectedAt(kAlphaRow));

    pc.logic.leftPress(kOnName, rowY(kAlphaRow), kClickCtrl);  // deselects the row
    EXPECT_EQ(pc.logic.pressedRow(), -1);
    pc.logic.mouseMove(kOnName + 40, rowY(kAlphaRow) + 40);
    pc.logic.leftRelease();

    pc.logic.leftPress(kOnName, rowY(kBetaRow), 0);
    pc.logic.leftRelease();
    pc.logic.leftPress(kBeside, rowY(kBetaRow), 0);  // beside the text: clears, no drag
    pc.logic.mouseMove(kBeside + 40, rowY(kBetaRow));
    pc.logic.leftRelease();

    pc.logic.leftPress(kOnName, rowY(kAlphaRow), 0);
    pc.logic.leftRelease();
    pc.logic.mouseMove(kOnName + 40, rowY(kAlphaRow) + 40);  // the button is not held

    // A press let go outside both windows: the next move, without the button, starts nothing.
    pc.logic.leftPress(kOnName, rowY(kAlphaRow), 0);
    pc.logic.leftButtonIsUp();
    pc.logic.mouseMove(kOnName + 40, rowY(kAlphaRow) + 40);

    EXPECT_FALSE(mouse.dragActive);
    EXPECT_EQ(f.state.clipboardCount, 0);
    EXPECT_TRUE(ui.cursors.empty());
    EXPECT_TRUE(ui.messages.empty());
}

// The 30-pixel move starts the drag. leftButtonIsUp during the drag keeps both flags set, so the
// later release in the same window still counts as a drop. That drop is refused with one OK
// message captioned with the window title. The clipboard keeps its one row and its folder, no
// progress box opens, and both flags end cleared.
TEST_F(VolumeWindowTest, ADropIntoTheSameWindowIsRefusedAndKeepsTheClipboard) {
    pc.logic.leftPress(kOnName, rowY(kAlphaRow), 0);
    pc.logic.mouseMove(kOnName, rowY(kAlphaRow) + 30);
    ASSERT_TRUE(mouse.dragActive);
    pc.logic.leftButtonIsUp();  // a release outside the windows leaves the drag waiting
    EXPECT_TRUE(mouse.dragActive);
    EXPECT_TRUE(mouse.leftButtonDown);
    EXPECT_EQ(pc.logic.leftRelease(), InputResult::Handled);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "TESTPC Files");
    EXPECT_EQ(ui.messages[0].text, kSameFolder);
    EXPECT_EQ(ui.messages[0].kind, kMessageKindOk);
    EXPECT_EQ(ui.cursors.back(), CursorState::Idle);
    EXPECT_EQ(ui.progressBoxesOpened, 0);
    EXPECT_EQ(f.state.clipboardCount, 1);
    EXPECT_EQ(f.state.clipboardList.rowCount(), 1);
    EXPECT_EQ(f.state.clipboardFolder, "C:\\");
    EXPECT_FALSE(mouse.leftButtonDown);
    EXPECT_FALSE(mouse.dragActive);
}

TEST_F(VolumeWindowTest, ADragFromThePcOntoTheVnaWindowPastesThereAfterAsking) {
    ASSERT_TRUE(f.started);
    activate(SideVna);
    f.state.vnaPath = "C:\\";
    refreshSide(f.state, f.ui, SideVna);
    activate(SidePc);

    // Moving over the other window with nothing dragged does not activate it.
    EXPECT_EQ(vna.logic.mouseMove(10, 10), InputResult::Handled);
    EXPECT_EQ(vna.activationRequests, 0);

    pc.logic.leftPress(kOnName, rowY(kAlphaRow), 0);
    pc.logic.mouseMove(kOnName + 12, rowY(kAlphaRow));
    ASSERT_TRUE(mouse.dragActive);
    EXPECT_EQ(vna.logic.mouseMove(10, 10), InputResult::Handled);
    EXPECT_EQ(vna.activationRequests, 1);
    EXPECT_TRUE(vna.logic.isActive());
    EXPECT_EQ(f.state.activeSide, SideVna);

    EXPECT_EQ(vna.logic.leftRelease(), InputResult::Handled);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].text, "Copy 1 Files and Folders to C:\\ ?");
    EXPECT_EQ(ui.messages[0].kind, kMessageKindOkCancel);
    EXPECT_EQ(test::readBytes(f.vnaRoot() / "alpha.txt"), alphaBytes);
    EXPECT_TRUE(std::filesystem::exists(f.pcRoot() / "alpha.txt"));  // copied, not moved
    EXPECT_EQ(f.state.clipboardCount, 0);
    EXPECT_EQ(ui.cursors.back(), CursorState::Idle);
    EXPECT_FALSE(f.state.busy);
    EXPECT_FALSE(mouse.leftButtonDown);
    EXPECT_FALSE(mouse.dragActive);
    // The VNA window lists its folder again with the new file.
    bool listed = false;
    for (std::int32_t row = 0; row < f.state.vnaList.rowCount(); ++row) {
        listed = listed || f.state.vnaList.nameAt(row) == "alpha.txt";
    }
    EXPECT_TRUE(listed);
}

// A Path row opens the level above, ignoring a trailing backslash, and at a drive root gives the
// empty path of the drive list. A Drive row gives its letter's root, and the cut-short name [
// gives the empty path. A Folder row is joined to the folder with one backslash. File and Empty
// rows keep the folder.
TEST(OpenedFolder, DrivesFoldersAndTheLevelAbove) {
    struct Case {
        const char* folder;
        RowKind kind;
        const char* name;
        const char* opened;
    };
    const Case cases[] = {
        {"C:\\data", RowKind::Path, "C:\\data\\*", "C:\\"},
        {"C:\\", RowKind::Path, "C:\\*", ""},
        {"C:\\a\\b\\", RowKind::Path, "C:\\a\\b\\*", "C:\\a"},
        {"C:\\a\\b", RowKind::Path, "C:\\a\\b\\*", "C:\\a"},
        {"", RowKind::Drive, "[E:] Removeable Media", "E:\\"},
        {"", RowKind::Drive, "[", ""},
        {"C:\\", RowKind::Folder, "logs", "C:\\logs"},
        {"C:\\data", RowKind::Folder, "logs", "C:\\data\\logs"},
        {"C:\\data", RowKind::File, "x.s2p", "C:\\data"},
        {"C:\\data", RowKind::Empty, "", "C:\\data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openedFolder(c.folder, c.kind, c.name), c.opened) << c.folder << " " << c.name;
    }
    // A folder past 259 characters is not opened.
    const std::string deep = "C:\\" + std::string(250, 'd');
    EXPECT_EQ(openedFolder(deep, RowKind::Folder, "12345"), deep + "\\12345");
    EXPECT_EQ(openedFolder(deep, RowKind::Folder, "123456"), deep);
}

TEST_F(VolumeWindowTest, DoubleClicksOpenDrivesFoldersAndTheLevelAbove) {
    EXPECT_EQ(pc.logic.command(kShowDrivesCommand), InputResult::Handled);
    ASSERT_EQ(pcList().kindAt(0), RowKind::Drive);

    EXPECT_EQ(pc.logic.doubleClick(kOnName, rowY(0)), InputResult::Handled);
    EXPECT_EQ(f.state.pcPath, "C:\\");
    EXPECT_EQ(pcList().nameAt(0), "C:\\*");

    EXPECT_EQ(pc.logic.doubleClick(kOnName, rowY(kLogsRow)), InputResult::Handled);
    EXPECT_EQ(f.state.pcPath, "C:\\logs");
    EXPECT_EQ(pcList().nameAt(1), "inner.txt");

    EXPECT_EQ(pc.logic.doubleClick(kOnName, rowY(1)), InputResult::Default);  // a file
    EXPECT_EQ(pc.logic.doubleClick(kOnName, rowY(9)), InputResult::Default);  // no row
    EXPECT_EQ(f.state.pcPath, "C:\\logs");

    pc.logic.doubleClick(kBeside, rowY(kPathRow));
    EXPECT_EQ(f.state.pcPath, "C:\\");
    pc.logic.doubleClick(kOnName, rowY(kPathRow));
    EXPECT_EQ(f.state.pcPath, "");
    EXPECT_EQ(pcList().kindAt(0), RowKind::Drive);
}

// An unknown command id returns Default and keeps the path. Show drives empties the path and lists
// the one mapped drive.
TEST_F(VolumeWindowTest, ShowDrivesForgetsTheFolderAndOtherCommandsPass) {
    f.state.pcPath = "C:\\logs";
    refreshSide(f.state, f.ui, SidePc);
    EXPECT_EQ(pc.logic.command(33), InputResult::Default);
    EXPECT_EQ(f.state.pcPath, "C:\\logs");
    EXPECT_EQ(pc.logic.command(kShowDrivesCommand), InputResult::Handled);
    EXPECT_EQ(f.state.pcPath, "");
    EXPECT_EQ(pcList().rowCount(), 1);
    EXPECT_EQ(pcList().kindAt(0), RowKind::Drive);
}

// On an inactive window the first right press only activates it, the second opens the palette and
// the third only closes it. On the PC side, the second press on alpha.txt selects it and paints
// the window once before opening the palette. The press at 0,0 closes the palette again, and the
// press beside beta.txt opens it a second time without changing the selection.
TEST_F(VolumeWindowTest, RightPressesActivateThenOpenThenCloseThePalette) {
    EXPECT_EQ(vna.logic.rightPress(5, 5, 0), InputResult::Handled);
    EXPECT_EQ(vna.activationRequests, 1);
    EXPECT_EQ(vna.palettesOpened, 0);
    EXPECT_TRUE(vna.logic.isActive());
    vna.logic.rightPress(5, 5, 0);
    EXPECT_EQ(vna.palettesOpened, 1);
    EXPECT_TRUE(ui.paletteOpen);
    vna.logic.rightPress(5, 5, 0);  // only closes it
    EXPECT_EQ(vna.palettesOpened, 1);
    EXPECT_FALSE(ui.paletteOpen);

    pc.logic.rightPress(kOnName, rowY(kAlphaRow), 0);  // activates the PC window
    EXPECT_FALSE(pcList().anySelected());
    pc.logic.rightPress(kOnName, rowY(kAlphaRow), 0);
    EXPECT_TRUE(pcList().isSelectedAt(kAlphaRow));
    EXPECT_EQ(pc.logic.pressedRow(), kAlphaRow);
    EXPECT_EQ(pc.palettesOpened, 1);
    EXPECT_EQ(pc.paints, 1);
    pc.logic.rightPress(0, 0, 0);
    pc.logic.rightPress(kBeside, rowY(kBetaRow), 0);  // beside the text: selection kept
    EXPECT_TRUE(pcList().isSelectedAt(kAlphaRow));
    EXPECT_FALSE(pcList().isSelectedAt(kBetaRow));
    EXPECT_EQ(pc.palettesOpened, 2);

    // A left press on the Path row closes the open palette and is handled.
    EXPECT_EQ(pc.logic.leftPress(kOnName, rowY(kPathRow), 0), InputResult::Handled);
    EXPECT_FALSE(ui.paletteOpen);
    pc.logic.leftRelease();
}

// While busy, every mouse handler returns Default and changes nothing. Keys still work: in a 2-row
// window the four rows give a maximum of 4 + 2 - 2 = 4, so Down moves to 1, whereas at 20 rows the
// maximum would be 0. Escape typed as a character asks to stop but returns Default, while the
// cancel key asks to stop and is handled.
TEST_F(VolumeWindowTest, WhileBusyTheMouseChangesNothingButKeysScrollAndStop) {
    f.state.busy = true;
    f.state.stopRequested = false;
    EXPECT_EQ(pc.logic.leftPress(kOnName, rowY(kAlphaRow), 0), InputResult::Default);
    EXPECT_EQ(pc.logic.doubleClick(kOnName, rowY(kLogsRow)), InputResult::Default);
    EXPECT_EQ(pc.logic.rightPress(kOnName, rowY(kAlphaRow), 0), InputResult::Default);
    EXPECT_EQ(pc.logic.mouseMove(200, 200), InputResult::Default);
    EXPECT_FALSE(pcList().anySelected());
    EXPECT_FALSE(mouse.leftButtonDown);
    EXPECT_EQ(f.state.pcPath, "C:\\");
    EXPECT_EQ(pc.palettesOpened, 0);

    pc.view.resizeView(800, 2 * kRowHeight);
    EXPECT_EQ(pc.logic.keyDown(kKeyDown), InputResult::Handled);
    EXPECT_EQ(pcList().topRow(), 1);
    EXPECT_FALSE(f.state.stopRequested);
    EXPECT_EQ(pc.logic.character(kCharEscape), InputResult::Default);
    EXPECT_TRUE(f.state.stopRequested);
    f.state.stopRequested = false;
    EXPECT_EQ(vna.logic.character('a'), InputResult::Default);
    EXPECT_FALSE(f.state.stopRequested);
    EXPECT_EQ(vna.logic.keyDown(kKeyCancel), InputResult::Handled);
    EXPECT_TRUE(f.state.stopRequested);
}

// Activating one side sets the active side, marks the other side's list inactive, and invalidates
// the window that lost activation once.
TEST_F(VolumeWindowTest, ActivationSetsTheLookAndTheActiveSide) {
    const int pcBefore = pc.invalidations;
    activate(SideVna);
    EXPECT_EQ(f.state.activeSide, SideVna);
    EXPECT_FALSE(f.state.vnaList.inactive());
    EXPECT_TRUE(pcList().inactive());
    EXPECT_FALSE(pc.logic.isActive());
    EXPECT_EQ(pc.invalidations, pcBefore + 1);
    activate(SidePc);
    EXPECT_EQ(f.state.activeSide, SidePc);
    EXPECT_TRUE(f.state.vnaList.inactive());
}

}  // namespace
}  // namespace kelvra
