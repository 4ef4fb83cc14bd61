/*
 * Tests how the busy, idle and drag states grey menu commands and set the cursor on the registered
 * volume windows. The fixture builds the frame menu, gives its actions to the interface's menus
 * and registers a PC and a VNA window. Each test moves the shared ProgramState through
 * setBusyCursor or setDragCursor and then setIdleCursor, checking the actions' enabled flags by
 * command id and the windows' cursor shapes. A last test checks that the active side follows the
 * MDI area's active subwindow.
 */
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "GuiTestSupport.h"
#include "shell/BusyState.h"
#include "shell/QtUserInterface.h"

namespace kelvra {
namespace {

class MenuStateTest : public ::testing::Test {
  protected:
    MenuStateTest() {
        ui.menus().setActions(actions);
        ui.setVolumeWindow(SidePc, &pcWindow);
        ui.setVolumeWindow(SideVna, &vnaWindow);
    }

    bool enabled(int id) const { return test::actionWithId(actions, id)->isEnabled(); }

    test::TestFrame frame;
    std::vector<QAction*> actions = test::addFrameMenu(frame);
    QWidget pcWindow{frame.centralWidget()};
    QWidget vnaWindow{frame.centralWidget()};
    ProgramState state;
    QtUserInterface ui{&frame, state.dialogs, "KELVRA File Manager 0.1.0"};
};

// Command ids that both the busy state and the drag state grey; 13 and 33 are not among them.
constexpr int kGreyed[] = {14, 18, 15, 16, 19, 17, 25, 21, 26, 28};

TEST_F(MenuStateTest, BusyThenIdle) {
    // The VNA listing greys Interface before it starts; the busy state enables it again.
    ui.enableInterfaceCommand(false);
    setBusyCursor(state, ui);
    EXPECT_TRUE(state.busy);
    for (const int id : kGreyed) {
        EXPECT_FALSE(enabled(id)) << "command " << id;
    }
    // 13 is the Interface command that was greyed above; the busy state has enabled it again.
    EXPECT_TRUE(enabled(13));
    EXPECT_TRUE(enabled(33));
    EXPECT_EQ(pcWindow.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(vnaWindow.cursor().shape(), Qt::WaitCursor);

    // While busy, Interface can still be greyed by itself, without leaving the busy state.
    ui.enableInterfaceCommand(false);
    EXPECT_FALSE(enabled(13));

    // Idle enables every action, including the ones greyed by the busy state and by the separate
    // call above.
    setIdleCursor(state, ui);
    EXPECT_FALSE(state.busy);
    for (const QAction* action : actions) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_EQ(pcWindow.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(vnaWindow.cursor().shape(), Qt::ArrowCursor);
}

// Command 33 keeps whatever state it had before entering the busy state and leaving it, whether
// that was enabled or greyed.
TEST_F(MenuStateTest, RefreshIsNeverTouched) {
    for (const bool refreshEnabled : {false, true}) {
        test::actionWithId(actions, 33)->setEnabled(refreshEnabled);
        setBusyCursor(state, ui);
        EXPECT_EQ(enabled(33), refreshEnabled);
        setIdleCursor(state, ui);
        EXPECT_EQ(enabled(33), refreshEnabled);
    }
}

TEST_F(MenuStateTest, DragShowsTheAnimatedHorse) {
    // The drag cursor greys the same commands but does not mark the program busy.
    state.busy = false;
    setDragCursor(ui);
    EXPECT_FALSE(state.busy);
    for (const int id : kGreyed) {
        EXPECT_FALSE(enabled(id)) << "command " << id;
    }
    AnimatedCursor& horsey = ui.menus().dragCursor();
    EXPECT_TRUE(horsey.running());
    ASSERT_EQ(horsey.frameCount(), 8);
    EXPECT_EQ(pcWindow.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(pcWindow.cursor().hotSpot(), QPoint(0, 0));

    // Each frame is a different picture, and the cycle comes back to the first.
    const QImage first = pcWindow.cursor().pixmap().toImage();
    horsey.advance();
    // The new frame is read from the other window, which shows that advance updates both windows.
    const QImage second = vnaWindow.cursor().pixmap().toImage();
    EXPECT_NE(first, second);
    // Starting from frame 1, eight more steps give 9 mod 8 = 1, so the frame count wraps back.
    for (int i = 0; i < horsey.frameCount(); ++i) {
        horsey.advance();
    }
    EXPECT_EQ(horsey.currentFrame(), 1);
    EXPECT_EQ(pcWindow.cursor().pixmap().toImage(), second);

    setIdleCursor(state, ui);
    EXPECT_FALSE(horsey.running());
    EXPECT_EQ(pcWindow.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(enabled(17));
}

// A window registered while busy takes the wait cursor at once, without another call to
// setBusyCursor.
TEST_F(MenuStateTest, WindowsAddedLaterTakeTheCurrentCursor) {
    setBusyCursor(state, ui);
    QWidget later(frame.centralWidget());
    ui.setVolumeWindow(SideVna, &later);
    EXPECT_EQ(later.cursor().shape(), Qt::WaitCursor);
    setIdleCursor(state, ui);
}

// activeSideOf gives SidePc while pc's subwindow is active and SideVna while the other one is.
TEST(ActiveSide, FollowsTheMdiArea) {
    QMdiArea area;
    QWidget pc;
    QWidget vna;
    QMdiSubWindow* pcSub = area.addSubWindow(&pc);
    QMdiSubWindow* vnaSub = area.addSubWindow(&vna);
    area.show();
    area.setActiveSubWindow(pcSub);
    EXPECT_EQ(activeSideOf(area, &pc), SidePc);
    area.setActiveSubWindow(vnaSub);
    EXPECT_EQ(activeSideOf(area, &pc), SideVna);
}

}  // namespace
}  // namespace kelvra
