#include <gtest/gtest.h>

#include <QTest>

#include "FrameWalkFixture.h"
#include "shell/Settings.h"

namespace kelvra {
namespace {

using test::DialogAnswers;
using test::readBytes;
using test::trickyBytes;
using test::writeBytes;

class FrameWalkTest : public test::FrameWalk {
  protected:
    // Start-up, then the instrument over TCP/IP and its drive C: opened in the VNA window, and
    // C: opened in the PC window.
    void openBothDrives() {
        useTcpip();
        trigger(FrameCommand::Refresh);
        QTRY_VERIFY(state.vnaList.rowCount() == 2);
        open(SideVna, "[C:] Hard Drive");
        QTRY_COMPARE(state.vnaPath, std::string("C:\\"));
        open(SidePc, "[C:] TESTPC");
        QTRY_COMPARE(state.pcPath, std::string("C:\\"));
    }
};

TEST_F(FrameWalkTest, StartUpListsThePcAndTcpipListsTheInstrument) {
    EXPECT_EQ(names(SidePc), std::vector<std::string>{"[C:] TESTPC"});
    EXPECT_EQ(frame->pcWindow()->windowTitle(), "TESTPC Files");
    // Every run starts on GPIB; without a GPIB driver the VNA window stays empty.
    EXPECT_EQ(state.link.interfaceKind, KindGpib);
    EXPECT_EQ(state.vnaList.rowCount(), 0);
    EXPECT_EQ(frame->vnaWindow()->windowTitle(), "VNA files");

    useTcpip();
    EXPECT_EQ(state.link.interfaceKind, KindTcpip);
    trigger(FrameCommand::Refresh);
    EXPECT_EQ(names(SideVna), (std::vector<std::string>{"[A:] Floppy Drive", "[C:] Hard Drive"}));
    EXPECT_EQ(frame->vnaWindow()->windowTitle(), "KT7200 #SN4711 Files");
    // Idle again: every command enabled.
    for (int id : {14, 15, 16, 17, 18, 19, 21, 25, 26, 28, 13, 33}) {
        EXPECT_TRUE(frame->action(id)->isEnabled()) << id;
    }
}

TEST_F(FrameWalkTest, CopyAndPasteBothWaysAndWithinEachSide) {
    const std::string a = trickyBytes(20000, 1);
    const std::string b = trickyBytes(16384, 2);
    writeBytes(pcDir.path() / "A.S2P", a);
    writeBytes(pcDir.path() / "B.CSV", b);
    writeBytes(pcDir.path() / "C.TXT", "c");
    std::filesystem::create_directories(vnaDir.path() / "DATA");
    openBothDrives();

    // PC to instrument: A and B selected with a click and a Shift click.
    activate(SidePc);
    click(SidePc, "A.S2P");
    click(SidePc, "B.CSV", Qt::ShiftModifier);
    trigger(FrameCommand::Copy);
    EXPECT_EQ(state.clipboardCount, 2);
    open(SideVna, "DATA");
    QTRY_COMPARE(state.vnaPath, std::string("C:\\DATA"));
    activate(SideVna);
    answers.push(DialogAnswers::ok());
    trigger(FrameCommand::Paste);
    EXPECT_EQ(answers.texts.back(), "Copy 2 Files and Folders to C:\\DATA ?");
    EXPECT_EQ(readBytes(vnaDir.path() / "DATA" / "A.S2P"), a);
    EXPECT_EQ(readBytes(vnaDir.path() / "DATA" / "B.CSV"), b);
    EXPECT_EQ(rowOf(SideVna, "B.CSV") > 0, true);  // the destination was listed again

    // Instrument to PC, into a new folder made with Create Folder.
    activate(SidePc);
    answers.push(DialogAnswers::type("BACK"));
    trigger(FrameCommand::CreateFolder);
    ASSERT_TRUE(std::filesystem::is_directory(pcDir.path() / "BACK"));
    open(SidePc, "BACK");
    QTRY_COMPARE(state.pcPath, std::string("C:\\BACK"));
    activate(SideVna);
    click(SideVna, "A.S2P");
    click(SideVna, "B.CSV", Qt::ControlModifier);
    trigger(FrameCommand::Copy);
    activate(SidePc);
    answers.push(DialogAnswers::ok());
    trigger(FrameCommand::Paste);
    EXPECT_EQ(readBytes(pcDir.path() / "BACK" / "A.S2P"), a);
    EXPECT_EQ(readBytes(pcDir.path() / "BACK" / "B.CSV"), b);

    // Within the PC: BACK's files into C:\ again is refused as the same folder only when it is.
    click(SidePc, "A.S2P");
    trigger(FrameCommand::Copy);
    answers.push(DialogAnswers::ok());
    trigger(FrameCommand::Paste);
    EXPECT_EQ(answers.texts.back(), "Cannot copy Files to same Folder");

    // Within the instrument: a folder made there and a file pasted into it.
    activate(SideVna);
    answers.push(DialogAnswers::type("SUB"));
    trigger(FrameCommand::CreateFolder);
    ASSERT_TRUE(std::filesystem::is_directory(vnaDir.path() / "DATA" / "SUB"));
    click(SideVna, "A.S2P");
    trigger(FrameCommand::Copy);
    open(SideVna, "SUB");
    QTRY_COMPARE(state.vnaPath, std::string("C:\\DATA\\SUB"));
    answers.push(DialogAnswers::ok());
    trigger(FrameCommand::Paste);
    EXPECT_EQ(readBytes(vnaDir.path() / "DATA" / "SUB" / "A.S2P"), a);
}

TEST_F(FrameWalkTest, DragFromPcAndDropOnTheInstrumentAsksAndCopies) {
    writeBytes(pcDir.path() / "DRAG.BIN", trickyBytes(5000, 3));
    openBothDrives();
    activate(SidePc);
    const QPoint from = at(SidePc, rowOf(SidePc, "DRAG.BIN"));
    QTest::mousePress(screen(), Qt::LeftButton, {}, from);
    QTest::mouseMove(screen(), from + QPoint(0, 20));
    const QPoint to = at(SideVna, 1);
    QTest::mouseMove(screen(), to);
    answers.push(DialogAnswers::ok());
    QTest::mouseRelease(screen(), Qt::LeftButton, {}, to);
    EXPECT_EQ(answers.texts.back(), "Copy 1 Files and Folders to C:\\ ?");
    EXPECT_EQ(readBytes(vnaDir.path() / "DRAG.BIN"), trickyBytes(5000, 3));
}

TEST_F(FrameWalkTest, FileFilterShowsMatchingNamesOnly) {
    writeBytes(pcDir.path() / "ONE.S2P", "1");
    writeBytes(pcDir.path() / "TWO.CSV", "2");
    openBothDrives();
    activate(SidePc);
    answers.push(DialogAnswers::type("*.s2p"));
    trigger(FrameCommand::FileFilter);
    EXPECT_EQ(names(SidePc), (std::vector<std::string>{"C:\\*.s2p", "ONE.S2P"}));
    answers.push(DialogAnswers::type("   "));  // a blank filter removes it
    trigger(FrameCommand::FileFilter);
    EXPECT_EQ(state.fileFilter, "");
    EXPECT_GT(rowOf(SidePc, "TWO.CSV"), 0);
}

TEST_F(FrameWalkTest, EscStopsALongTransferAndClosingWhileBusyOnlyStops) {
    const std::string big = trickyBytes(3 * 1024 * 1024, 4);
    writeBytes(vnaDir.path() / "BIG.BIN", big);
    writeBytes(vnaDir.path() / "BIG2.BIN", big);
    openBothDrives();
    simulator->setFaults(sim::Faults{std::nullopt, 0, 256 * 1024, {}, {}});

    // Esc while the first file travels: it fails, the rest is not tried, nothing half-written.
    activate(SideVna);
    click(SideVna, "BIG.BIN");
    trigger(FrameCommand::Copy);
    activate(SidePc);
    answers.push(DialogAnswers::ok());
    answers.whenReady([this] { return frame->ui().windows().progressBox() != nullptr; },
                      [this] { QTest::keyClick(screen(), Qt::Key_Escape); });
    answers.push(DialogAnswers::ok());  // "Could not copy some files!"
    trigger(FrameCommand::Paste);
    EXPECT_EQ(answers.texts.back(), "Could not copy some files!");
    EXPECT_FALSE(std::filesystem::exists(pcDir.path() / "BIG.BIN"));
    EXPECT_TRUE(frame->action(FrameCommand::Copy)->isEnabled());

    // Closing the frame during a transfer stops it; the frame stays until closed again.
    activate(SideVna);
    click(SideVna, "BIG2.BIN");
    trigger(FrameCommand::Copy);
    activate(SidePc);
    answers.push(DialogAnswers::ok());
    answers.whenReady([this] { return frame->ui().windows().progressBox() != nullptr; },
                      [this] { frame->close(); });
    answers.push(DialogAnswers::ok());
    trigger(FrameCommand::Paste);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(std::filesystem::exists(pcDir.path() / "BIG2.BIN"));

    frame->close();
    EXPECT_FALSE(frame->isVisible());
    SettingsFile written;
    InstrumentLink read;
    std::int16_t address = 0;
    EXPECT_EQ(readSettings(written, (exeDir.path() / "kelvra").string(), read, address), 1);
    EXPECT_EQ(read.interfaceKind, KindTcpip);  // the choice of this run
    EXPECT_EQ(read.tcpPort, simulator->port());
}

// Clicks the palette row at `units` dialog units down (rows are 12 units high with 2 between).
void clickPaletteAt(FrameWindow& frame, int units) {
    QWidget* palette = frame.ui().windows().commandPalette();
    ASSERT_NE(palette, nullptr);
    const int y = units * palette->height() / 84;
    // The press chooses; the palette is gone before any release.
    QTest::mousePress(palette, Qt::LeftButton, {}, QPoint(10, y));
}

TEST_F(FrameWalkTest, DeleteAndRenameThroughTheMenuAndThePalette) {
    writeBytes(vnaDir.path() / "OLD.S2P", "old");
    writeBytes(vnaDir.path() / "GONE.CSV", "gone");
    writeBytes(vnaDir.path() / "KEEP" / "K.TXT", "keep");
    writeBytes(pcDir.path() / "PC.TXT", "pc");
    openBothDrives();

    // Delete from the palette on the instrument side.
    activate(SideVna);
    click(SideVna, "GONE.CSV");
    QTest::mouseClick(screen(), Qt::RightButton, {}, at(SideVna, rowOf(SideVna, "GONE.CSV")));
    QTRY_VERIFY(frame->ui().windows().commandPalette() != nullptr);
    answers.push(DialogAnswers::ok());
    clickPaletteAt(*frame, 42);  // Delete
    EXPECT_EQ(answers.texts.back(), "Delete 1 File or Folder from C:\\ ?");
    EXPECT_FALSE(std::filesystem::exists(vnaDir.path() / "GONE.CSV"));
    EXPECT_TRUE(std::filesystem::exists(vnaDir.path() / "KEEP" / "K.TXT"));

    // Rename from the menu on the instrument side, then from the palette on the PC side.
    click(SideVna, "OLD.S2P");
    answers.push(DialogAnswers::type("NEW.S2P"));
    answers.push(DialogAnswers::ok());
    trigger(FrameCommand::Rename);
    EXPECT_EQ(readBytes(vnaDir.path() / "NEW.S2P"), "old");
    EXPECT_FALSE(std::filesystem::exists(vnaDir.path() / "OLD.S2P"));
    EXPECT_GT(rowOf(SideVna, "NEW.S2P"), 0);

    activate(SidePc);
    click(SidePc, "PC.TXT");
    QTest::mouseClick(screen(), Qt::RightButton, {}, at(SidePc, rowOf(SidePc, "PC.TXT")));
    QTRY_VERIFY(frame->ui().windows().commandPalette() != nullptr);
    answers.push(DialogAnswers::type("RENAMED.TXT"));
    answers.push(DialogAnswers::ok());
    clickPaletteAt(*frame, 53);  // Rename
    EXPECT_EQ(readBytes(pcDir.path() / "RENAMED.TXT"), "pc");
    EXPECT_FALSE(std::filesystem::exists(pcDir.path() / "PC.TXT"));
}

}  // namespace
}  // namespace kelvra
