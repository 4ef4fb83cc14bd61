#include <gtest/gtest.h>

#include <QDir>
#include <QMdiArea>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <string>

#include "GuiTestSupport.h"
#include "instrument/InstrumentListing.h"
#include "panes/IconRaster.h"
#include "panes/PanePaint.h"
#include "panes/PaneWidget.h"
#include "panes/VolumeWindow.h"
#include "shell/ProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

QColor colorOf(int index) {
    const Rgb c = paneColor(index);
    return QColor(c.red, c.green, c.blue);
}

void saveScreenshot(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(KELVRA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(image.save(dir + "/" + name));
}

// How many pixels of an area have a colour.
int countColor(const QImage& image, const QRect& area, const QColor& color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += QColor(image.pixel(x, y)) == color ? 1 : 0;
        }
    }
    return count;
}

// A pane of a folder listing on screen, drawn in the system's fixed-pitch font.
class PaneWidgetPaint : public ::testing::Test {
  protected:
    PaneWidgetPaint() : pane(list, metrics) {
        list.resetList();
        add("C:\\measurements\\*", kRowCodePath);
        add("calibration", kRowCodeFolder);
        add("FILTER_SWEEP_01.S2P", kRowCodeFile);
        add("amplifier.s1p", kRowCodeFile);
        list.clickRow(2, 0);
        pane.resize(60 * metrics.charWidth, 8 * metrics.rowHeight);
        pane.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }

    void add(const std::string& text, RowCode code) {
        list.appendText(text, code);
        list.finishRow();
    }
    QImage picture() { return test::picture(*pane.canvas()); }
    // The cells of row r from column c0 to before column c1, as the view is scrolled now.
    QRect cells(int row, int c0, int c1) const {
        return QRect(c0 * metrics.charWidth, row * metrics.rowHeight, (c1 - c0) * metrics.charWidth,
                     metrics.rowHeight);
    }

    PaneMetrics metrics = measurePaneFont();
    FileEntryList list{true};
    PaneWidget pane;
};

TEST_F(PaneWidgetPaint, TheHighlightLiesOnlyUnderTheIndentAndTheNameOfASelectedRow) {
    const QImage image = picture();
    saveScreenshot(image, "pane_active.png");
    const int nameEnd = 3 + 19;  // the indent and "FILTER_SWEEP_01.S2P"
    const QRect name = cells(2, 3, nameEnd);
    // Glyphs cover part of the name's cells; the rest shows the highlight.
    EXPECT_GT(countColor(image, name, colorOf(kColorHighlight)), name.width() * name.height() / 2);
    EXPECT_EQ(countColor(image, cells(2, nameEnd + 1, nameEnd + 10), Qt::white),
              9 * metrics.charWidth * metrics.rowHeight);
    EXPECT_EQ(countColor(image, cells(3, 3, 16), colorOf(kColorHighlight)), 0);
    // File rows are drawn in colour 1, the folder row in colour 3.
    EXPECT_GT(countColor(image, cells(2, 3, nameEnd), colorOf(kColorText)), 0);
    EXPECT_GT(countColor(image, cells(1, 3, 14), colorOf(3)), 0);

    // The selected file icon sits at the left edge of its row, one row high less two pixels.
    const Raster icon = decodeBitmap(list.icon(RowIcon::FileSelected));
    const IconSize size = iconDrawSize(list.icon(RowIcon::FileSelected), metrics.rowHeight);
    const Raster scaled = stretchBlackOnWhite(icon, size.width, size.height);
    const int top = 2 * metrics.rowHeight;
    for (const QPoint p : {QPoint(0, 0), QPoint(size.width / 2, size.height / 2),
                           QPoint(size.width - 1, size.height - 1)}) {
        const Rgb want = scaled.at(p.x(), p.y());
        EXPECT_EQ(QColor(image.pixel(p.x(), top + p.y())), QColor(want.red, want.green, want.blue))
            << p.x() << "," << p.y();
    }
}

TEST_F(PaneWidgetPaint, ScrolledRightNoIconIsDrawnAndTheNamesMoveLeft) {
    pane.resize(12 * metrics.charWidth + pane.verticalBar()->sizeHint().width(),
                8 * metrics.rowHeight);
    QTest::qWait(0);
    ASSERT_GT(list.viewState().hScrollMax, 0);
    ASSERT_TRUE(pane.horizontalBar()->isVisible());
    const QImage before = picture();
    pane.view().scrollHorizontal(ScrollRequest::LineForward);
    ASSERT_EQ(list.viewState().hScrollPos, 1);
    EXPECT_EQ(pane.horizontalBar()->value(), 1);
    const QImage image = picture();
    saveScreenshot(image, "pane_scrolled.png");
    // Unselected rows: nothing left of their names, which now begin in column 2.
    for (const int row : {0, 1, 3}) {
        EXPECT_EQ(countColor(image, cells(row, 0, 2), Qt::white),
                  2 * metrics.charWidth * metrics.rowHeight)
            << row;
        EXPECT_LT(countColor(before, cells(row, 0, 2), Qt::white),
                  2 * metrics.charWidth * metrics.rowHeight)
            << row;
    }
    // The selected row: its remaining indent cells are highlight, with no icon over them.
    EXPECT_EQ(countColor(image, cells(2, 0, 2), colorOf(kColorHighlight)),
              2 * metrics.charWidth * metrics.rowHeight);
}

TEST_F(PaneWidgetPaint, AnInactiveWindowDrawsGreyWithoutHighlight) {
    list.setInactive(true);
    pane.canvas()->repaint();
    const QImage image = picture();
    saveScreenshot(image, "pane_inactive.png");
    EXPECT_EQ(countColor(image, image.rect(), colorOf(kColorHighlight)), 0);
    EXPECT_GT(countColor(image, cells(2, 3, 22), colorOf(kColorInactive)), 0);
    EXPECT_EQ(countColor(image, cells(2, 3, 22), colorOf(kColorText)), 0);
}

TEST_F(PaneWidgetPaint, TheScrollBarsFollowTheViewAndItsRanges) {
    list.resetList();
    for (int i = 0; i < 30; ++i) {
        add("F" + std::to_string(i), kRowCodeFile);
    }
    QScrollBar* bar = pane.verticalBar();
    const std::int32_t rows = list.viewState().visibleRows;
    EXPECT_EQ(bar->maximum(), 30 - rows + 2);
    EXPECT_TRUE(bar->isVisible());
    // A step of the bar goes through the view; a page is the rows the window shows.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(list.viewState().vScrollPos, std::min(rows, bar->maximum()));
    EXPECT_EQ(bar->value(), list.viewState().vScrollPos);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(list.viewState().vScrollPos, 0);
    EXPECT_EQ(bar->value(), 0);
    list.resetList();
    EXPECT_FALSE(bar->isVisible());
}

// The two volume windows in a window area over a PC drive C: in a temporary folder.
class VolumeWindows : public ::testing::Test {
  protected:
    VolumeWindows() : state(drives(dir.path().string())), ui(state.dialogs) {
        std::ofstream(dir.path() / "sweep.s2p") << "data";
        std::ofstream(dir.path() / "notes.txt") << "notes";
        state.pcWindowTitle = "TESTPC Files";
        area = new QMdiArea(&frame);
        frame.setCentralWidget(area);
        const auto opener = [this](QPoint at) { palettes.push_back(at); };
        pc = new VolumeWindow(state, ui, SidePc, mouse, metrics, opener);
        vna = new VolumeWindow(state, ui, SideVna, mouse, metrics, opener);
        area->addSubWindow(pc);
        area->addSubWindow(vna);
        pc->show();
        vna->show();
        area->tileSubWindows();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        area->setActiveSubWindow(pc);
        state.pcPath = "C:\\";
        refreshSide(state, ui, SidePc);
    }

    static DriveTable drives(const std::string& folder) {
        DriveTable table;
        table.add(DriveMapping{'C', folder, DriveType::Fixed, "TESTPC", true});
        return table;
    }
    QPoint onRow(int row) const {
        return QPoint(5 * metrics.charWidth, row * metrics.rowHeight + metrics.rowHeight / 2);
    }
    // The mouse goes through the platform's window, as a user's would: a press keeps the moves
    // and the release for the widget it began in, and the focus follows presses.
    QWindow* screen() { return frame.windowHandle(); }
    QPoint at(VolumeWindow* window, QPoint p) { return window->pane().canvas()->mapTo(&frame, p); }

    test::TempDir dir;
    ProgramState state;
    test::ScriptedUserInterface ui;
    VolumeMouseState mouse;
    PaneMetrics metrics = measurePaneFont();
    std::vector<QPoint> palettes;
    test::TestFrame frame;
    QMdiArea* area = nullptr;
    VolumeWindow* pc = nullptr;
    VolumeWindow* vna = nullptr;
};

TEST_F(VolumeWindows, ADragLeavesItsWindowAndDropsIntoTheOther) {
    ASSERT_EQ(state.pcList.nameAt(1), "notes.txt");
    ASSERT_TRUE(pc->logic().isActive());
    QTest::mousePress(screen(), Qt::LeftButton, {}, at(pc, onRow(1)));
    EXPECT_TRUE(state.pcList.isSelectedAt(1));
    QTest::mouseMove(screen(), at(pc, onRow(1) + QPoint(0, 20)));
    ASSERT_TRUE(mouse.dragActive);
    EXPECT_EQ(state.clipboardCount, 1);
    saveScreenshot(test::picture(frame), "volume_windows_drag.png");

    // Over the other window: it becomes the active one, the drop target.
    QTest::mouseMove(screen(), at(vna, QPoint(20, 20)));
    EXPECT_EQ(area->activeSubWindow(), vna);
    EXPECT_TRUE(vna->logic().isActive());
    EXPECT_TRUE(state.pcList.inactive());
    QTest::mouseRelease(screen(), Qt::LeftButton, {}, at(vna, QPoint(20, 20)));

    // The VNA window shows no folder, so the paste there says so: the drop reached it.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Must select a drive first");
    EXPECT_FALSE(mouse.dragActive);
    EXPECT_FALSE(mouse.leftButtonDown);
    EXPECT_EQ(ui.cursors.back(), CursorState::Idle);
}

TEST_F(VolumeWindows, ADropBackIntoItsOwnWindowIsRefused) {
    QTest::mousePress(screen(), Qt::LeftButton, {}, at(pc, onRow(2)));
    QTest::mouseMove(screen(), at(pc, onRow(5)));
    ASSERT_TRUE(mouse.dragActive);
    QTest::mouseMove(screen(), at(vna, QPoint(20, 20)));  // through the other window and back
    QTest::mouseMove(screen(), at(pc, onRow(6)));
    QTest::mouseRelease(screen(), Qt::LeftButton, {}, at(pc, onRow(6)));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Drag and Drop to the same Folder not allowed!");
    EXPECT_EQ(state.clipboardCount, 1);
}

TEST_F(VolumeWindows, TheFirstRightPressInTheOtherWindowOnlyActivatesIt) {
    QTest::mouseClick(screen(), Qt::RightButton, {}, at(vna, QPoint(10, 10)));
    EXPECT_EQ(area->activeSubWindow(), vna);
    EXPECT_TRUE(palettes.empty());
    QTest::mouseClick(screen(), Qt::RightButton, {}, at(vna, QPoint(10, 10)));
    EXPECT_EQ(area->activeSubWindow(), vna);
    ASSERT_EQ(palettes.size(), 1u);
    EXPECT_EQ(palettes[0], vna->pane().canvas()->mapToGlobal(QPoint(10, 10)));
}

TEST_F(VolumeWindows, ALeftPressActivatesAndSelectsAndADoubleClickOpens) {
    area->setActiveSubWindow(vna);
    QTest::mouseClick(screen(), Qt::LeftButton, {}, at(pc, onRow(2)));
    EXPECT_EQ(area->activeSubWindow(), pc);
    EXPECT_EQ(QApplication::focusWidget(), pc->pane().canvas());  // the keys go to its rows
    EXPECT_TRUE(state.pcList.isSelectedAt(2));
    QTest::mouseClick(screen(), Qt::LeftButton, Qt::ControlModifier, at(pc, onRow(1)));
    EXPECT_TRUE(state.pcList.isSelectedAt(1));
    EXPECT_TRUE(state.pcList.isSelectedAt(2));
    saveScreenshot(test::picture(frame), "volume_windows.png");

    QTest::mouseDClick(screen(), Qt::LeftButton, {}, at(pc, onRow(0)));  // Path row: drives
    EXPECT_EQ(state.pcPath, "");
    EXPECT_EQ(state.pcList.kindAt(0), RowKind::Drive);
    QTest::mouseDClick(screen(), Qt::LeftButton, {}, at(pc, onRow(0)));
    EXPECT_EQ(state.pcPath, "C:\\");
    EXPECT_TRUE(pc->command(kShowDrivesCommand));
    EXPECT_EQ(state.pcPath, "");
}

TEST_F(VolumeWindows, EscAndCtrlBreakAskForAStop) {
    QWidget* canvas = pc->pane().canvas();
    state.stopRequested = false;
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_TRUE(state.stopRequested);
    state.stopRequested = false;
    QTest::keyClick(canvas, Qt::Key_Pause, Qt::ControlModifier);
    EXPECT_TRUE(state.stopRequested);
}

}  // namespace
}  // namespace kelvra
