/*
 * Tests the command palette and the progress box through QtDialogs over a test frame. The palette
 * fixture collects every command id the dialogs send into a vector, so each test can check what a
 * press produced. The progress fixture sets the shared DialogState before it opens the box, and
 * passes item texts through that state on each step. The bar checks read pixels of a rendered
 * picture of the box at fixed coordinates.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "GuiTestSupport.h"
#include "shell/CommandPalette.h"
#include "shell/ProgressBox.h"
#include "shell/QtDialogs.h"

namespace kelvra {
namespace {

class PaletteTest : public ::testing::Test {
  protected:
    PaletteTest() {
        // Commands are recorded in the order they arrive, so tests clear the vector before each
        // case.
        dialogs.setCommandSink([this](int id) { commands.push_back(id); });
    }

    // The first pixel row of the palette that lies `units` dialog units down.
    static int pixelRowFor(const TemplateDialog& palette, int units) {
        // This is the pixel height that 72 dialog units map to. paletteUnitsFromPixels needs it to
        // turn a pixel row back into units.
        const int per72 = palette.mapRect(DialogRect{0, 0, 60, 72}).height();
        // Scanning from the top returns the first row that falls in the wanted unit, which is the
        // top edge of that unit's band and not its middle.
        for (int y = 0; y < palette.height(); ++y) {
            if (paletteUnitsFromPixels(y, per72) == units) {
                return y;
            }
        }
        // This is reached only when no row of the palette maps to the units. The test fails but
        // carries on with row 0.
        ADD_FAILURE() << "no pixel row for " << units << " units";
        return 0;
    }

    test::TestFrame frame;
    DialogState state;
    // It is declared after frame and state, so both already exist when the dialogs are built with
    // them.
    QtDialogs dialogs{&frame, state, "KELVRA"};
    std::vector<int> commands;
};

TEST_F(PaletteTest, OpensWithItsCornerAtTheMouse) {
    ASSERT_TRUE(dialogs.openCommandPalette(QPoint(300, 250)));
    QWidget* palette = dialogs.commandPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(palette->pos(), QPoint(300, 250));
    EXPECT_TRUE(dialogs.closeCommandPalette());
    EXPECT_FALSE(dialogs.closeCommandPalette());
    EXPECT_EQ(dialogs.commandPalette(), nullptr);
}

TEST_F(PaletteTest, PressesByRow) {
    struct Case {
        int units;
        Qt::MouseButton button;
        int command;  // 0: nothing, the palette stays open
    };
    // Neighbouring values such as 11 and 12, 59 and 60, and 71 and 72 fix the places where one
    // outcome gives way to another, and which button each place answers.
    const Case cases[] = {
        {0, Qt::LeftButton, 19},   {11, Qt::LeftButton, 0},  {12, Qt::RightButton, 14},
        {30, Qt::LeftButton, 18},  {40, Qt::LeftButton, 15}, {50, Qt::LeftButton, 28},
        {59, Qt::LeftButton, 0},   {60, Qt::LeftButton, 16}, {71, Qt::RightButton, 0},
        {72, Qt::RightButton, 21},
    };
    for (const Case& c : cases) {
        commands.clear();
        // Each case opens a fresh palette, because a press that sends a command also closes it.
        dialogs.openCommandPalette(QPoint(200, 200));
        auto* palette = static_cast<TemplateDialog*>(dialogs.commandPalette());
        // Presses on the row texts reach the palette; the horizontal place does not matter.
        QTest::mousePress(palette, c.button, {}, QPoint(20, pixelRowFor(*palette, c.units)));
        if (c.command == 0) {
            EXPECT_TRUE(commands.empty()) << c.units << " units";
            EXPECT_EQ(dialogs.commandPalette(), palette) << c.units << " units";
            EXPECT_TRUE(palette->isVisible());
        } else {
            EXPECT_EQ(commands, std::vector<int>{c.command}) << c.units << " units";
            EXPECT_EQ(dialogs.commandPalette(), nullptr) << c.units << " units";
            EXPECT_FALSE(palette->isVisible());
        }
        // This closes a palette left open by a case with no command. After a command there is
        // none, and the call does nothing.
        dialogs.closeCommandPalette();
    }
}

TEST_F(PaletteTest, AtMostOneIsOpen) {
    dialogs.openCommandPalette(QPoint(100, 100));
    // QPointer turns null if the first palette is deleted, so the check below holds whether a
    // second open deletes the first palette or only hides it.
    QPointer<QWidget> first = dialogs.commandPalette();
    dialogs.openCommandPalette(QPoint(150, 150));
    EXPECT_NE(dialogs.commandPalette(), first.data());
    EXPECT_TRUE(first.isNull() || !first->isVisible());
}

class ProgressTest : public ::testing::Test {
  protected:
    ProgressBox& open(std::uint32_t total) {
        state.messageText = "COPYING From C:\\data...";
        state.progressTotal = total;
        // It is set to true beforehand so that the check after opening shows the reset.
        state.progressCancel = true;
        EXPECT_TRUE(dialogs.openProgressBox());
        EXPECT_FALSE(state.progressCancel) << "opening clears the cancel flag";
        return *dialogs.progressBoxWindow();
    }

    void step(const std::string& item) {
        state.entryText = item;
        dialogs.stepProgressBox();
    }

    test::TestFrame frame;
    DialogState state;
    QtDialogs dialogs{&frame, state, "KELVRA"};
};

constexpr int kMidY = 62;  // a row inside the bar, between its black top and bottom lines

TEST_F(ProgressTest, BarAfterEachStep) {
    ProgressBox& box = open(5);
    // Before the first step the frame is empty.
    QImage before = test::picture(box);
    EXPECT_NE(before.pixelColor(100, kMidY), ProgressBox::doneColour());
    EXPECT_NE(before.pixelColor(100, kMidY), ProgressBox::restColour());

    // With a total of 5, the 400 pixels between x 20 and x 420 are cut into four spans of 100.
    // Step 1 ends at 120, step 2 at 220, and step 4 reaches the right edge, written as 421. Step 5
    // keeps the bar full.
    const int ends[] = {120, 220, 320, 421, 421};  // the fourth of five fills the bar
    for (int k = 0; k < 5; ++k) {
        step("C:\\data\\file" + std::to_string(k) + ".s2p");
        const QImage bar = test::picture(box);
        const int end = ends[k];
        SCOPED_TRACE("step " + std::to_string(k + 1));
        // The done part from x 20, edged in black.
        EXPECT_EQ(bar.pixelColor(20, kMidY), QColor(Qt::black));
        EXPECT_EQ(bar.pixelColor(21, kMidY), ProgressBox::doneColour());
        EXPECT_EQ(bar.pixelColor(end - 2, kMidY), ProgressBox::doneColour());
        EXPECT_EQ(bar.pixelColor(end - 1, kMidY), QColor(Qt::black));
        // The bar's black top and bottom lines lie at y 55 and y 68, and y 69 is already outside.
        EXPECT_EQ(bar.pixelColor(30, 55), QColor(Qt::black));
        EXPECT_EQ(bar.pixelColor(30, 68), QColor(Qt::black));
        EXPECT_NE(bar.pixelColor(30, 69), QColor(Qt::black));
        if (end < 421) {
            // The rest up to x 420.
            EXPECT_EQ(bar.pixelColor(end + 1, kMidY), ProgressBox::restColour());
            EXPECT_EQ(bar.pixelColor(419, kMidY), ProgressBox::restColour());
            EXPECT_EQ(bar.pixelColor(420, kMidY), QColor(Qt::black));
        } else {
            EXPECT_EQ(bar.pixelColor(419, kMidY), ProgressBox::doneColour());
        }
        // Right of the bar's edge at x 420, neither fill colour appears at any step.
        EXPECT_NE(bar.pixelColor(421, kMidY), ProgressBox::doneColour());
        EXPECT_NE(bar.pixelColor(421, kMidY), ProgressBox::restColour());
        // The nine ticks.
        for (const int tick : {60, 100, 140, 180, 220, 260, 300, 340, 380}) {
            EXPECT_EQ(bar.pixelColor(tick, kMidY), QColor(Qt::black)) << "tick " << tick;
        }
        // Each step shows the current item text and keeps the message that was set before opening.
        EXPECT_EQ(box.itemAs<QLabel>(kIdProgressItem)->text().toStdString(), state.entryText);
        EXPECT_EQ(box.itemAs<QLabel>(kIdMessageText)->text(), "COPYING From C:\\data...");
    }
}

TEST_F(ProgressTest, TotalOfOneOrLessShowsAFullBar) {
    // A total of 0 or 1 leaves nothing to divide, so one step fills the whole bar.
    for (const std::uint32_t total : {0u, 1u}) {
        ProgressBox& box = open(total);
        step("only");
        const QImage bar = test::picture(box);
        EXPECT_EQ(bar.pixelColor(21, kMidY), ProgressBox::doneColour());
        EXPECT_EQ(bar.pixelColor(419, kMidY), ProgressBox::doneColour());
        dialogs.closeProgressBox();
    }
}

TEST_F(ProgressTest, CancelSetsTheFlagAndKeepsTheBoxOpen) {
    ProgressBox& box = open(3);
    // Cancel only raises the flag in the shared state. The box stays visible and is still the one
    // the dialogs report.
    QTest::mouseClick(box.itemAs<QPushButton>(kIdCancel), Qt::LeftButton);
    EXPECT_TRUE(state.progressCancel);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(dialogs.progressBox(), &box);

    state.progressCancel = false;
    // The flag is cleared by hand so that Escape is seen to raise it on its own.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(state.progressCancel);
    EXPECT_TRUE(box.isVisible());

    // The operation closes it when it has stopped.
    QPointer<ProgressBox> closed = &box;
    // The first close returns true. The second, with nothing open, returns false.
    EXPECT_TRUE(dialogs.closeProgressBox());
    EXPECT_TRUE(closed.isNull() || !closed->isVisible());
    EXPECT_EQ(dialogs.progressBox(), nullptr);
    EXPECT_FALSE(dialogs.closeProgressBox());
    dialogs.stepProgressBox();  // no box: nothing to step, nothing breaks
}

TEST_F(ProgressTest, StepsCountFromAFreshBox) {
    open(5);
    step("a");
    step("b");
    ProgressBox& second = open(5);
    // Opening again counts steps from zero and does not carry over the two steps of the previous
    // box.
    EXPECT_EQ(second.steps(), 0u);
    step("c");
    // After one step of five, the done part ends with its black edge at x 119 and the rest colour
    // starts beyond it, the same as the first step in BarAfterEachStep.
    EXPECT_EQ(test::picture(second).pixelColor(119, kMidY), QColor(Qt::black));
    EXPECT_EQ(test::picture(second).pixelColor(121, kMidY), ProgressBox::restColour());
}

}  // namespace
}  // namespace kelvra
