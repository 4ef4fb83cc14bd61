/*
 * Tests which input QtMessagePump delivers in each of its modes. The fixture builds a frame with a
 * menu, a volume window that counts its input, QtDialogs with a progress box and a command
 * palette, and a pump driven by a manual tick clock. Counters record the stop handler's calls, the
 * palette's commands and the Exit and Paste actions. attempt queues one input so that it arrives
 * from inside a pump round, runs the pump, closes whatever is still open and reports Served,
 * Dropped or Stopped. The table test crosses pumps with inputs; the other tests cover a missing
 * stop handler, nested modes and how long a pause lasts on the tick clock.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTest>
#include <functional>
#include <string>

#include "GuiTestSupport.h"
#include "platform/TickClock.h"
#include "shell/ProgressBox.h"
#include "shell/QtDialogs.h"
#include "shell/QtMessagePump.h"

namespace kelvra {
namespace {

// A volume window that counts the input it is given.
class InputCounter : public QWidget {
  public:
    using QWidget::QWidget;
    int presses = 0;
    int keys = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Runs `action` from inside the next pump round, as input that was waiting in the queue.
void queue(std::function<void()> action) {
    // A queued invocation is posted as an event, so the action runs in whichever loop next
    // processes events, which here is the pump under test.
    QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
}

enum class Pump { None, LinkWait, Pause, DrainWithBox, DrainWithoutBox };
enum class Input {
    VolumePress,
    EscInVolume,
    CtrlBreakInVolume,
    CloseFrame,
    CancelInBox,
    PalettePress,
    ExitFromMenu,
    PasteFromMenu,
    PasteShortcut,
};
enum class Outcome { Served, Dropped, Stopped };

const char* nameOf(Pump pump) {
    switch (pump) {
        case Pump::None:
            return "no pump";
        case Pump::LinkWait:
            return "link wait";
        case Pump::Pause:
            return "pause";
        case Pump::DrainWithBox:
            return "walk with progress box";
        case Pump::DrainWithoutBox:
            return "walk without progress box";
    }
    // This covers values outside the enumerators, which the switch does not handle.
    return "";
}

class PumpTest : public ::testing::Test {
  protected:
    // Ids 17 and 18 are wired to the exit and paste counters, and the volume window is given a
    // size and shown so that the press at (10, 10) lands inside it.
    PumpTest() {
        pump.setStopHandler([this] { ++stops; });
        dialogs.setCommandSink([this](int id) { paletteCommands.push_back(id); });
        QObject::connect(test::actionWithId(actions, 17), &QAction::triggered, [this] { ++exits; });
        QObject::connect(test::actionWithId(actions, 18), &QAction::triggered,
                         [this] { ++pastes; });
        volume->setGeometry(0, 0, 300, 200);
        volume->show();
    }

    void runPump(Pump kind) {
        switch (kind) {
            case Pump::None:
                // Without a pump, plain event processing delivers the input given directly in
                // attempt.
                QCoreApplication::processEvents();
                break;
            case Pump::LinkWait:
                pump.dispatchOneFrameEvent();
                break;
            case Pump::Pause:
                // The pause ends when the clock has moved on; the move is queued last.
                queue([this] { clock.advance(500); });
                // The input was queued before the clock move, so it is delivered before the pause
                // can end.
                pump.pauseWithFrameEvents(500);
                break;
            case Pump::DrainWithBox:
            case Pump::DrainWithoutBox:
                pump.drainDialogEvents();
                break;
        }
    }

    void give(Input input) {
        QMenu* file = frame.menuBar()->actions().front()->menu();
        // The click goes through the popped-up File menu, the path a user would take, rather than
        // triggering the action directly.
        const auto clickInMenu = [file](QAction* action) {
            file->popup(QPoint(120, 130));
            QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(action).center());
        };
        switch (input) {
            case Input::VolumePress:
                QTest::mousePress(volume, Qt::LeftButton, {}, QPoint(10, 10));
                break;
            case Input::EscInVolume:
                QTest::keyClick(volume, Qt::Key_Escape);
                break;
            case Input::CtrlBreakInVolume:
                QTest::keyClick(volume, Qt::Key_Pause, Qt::ControlModifier);
                break;
            case Input::CloseFrame:
                frame.close();
                break;
            case Input::CancelInBox:
                QTest::mouseClick(dialogs.progressBoxWindow()->itemAs<QPushButton>(kIdCancel),
                                  Qt::LeftButton);
                break;
            case Input::PalettePress:
                QTest::mousePress(dialogs.commandPalette(), Qt::LeftButton, {}, QPoint(10, 5));
                break;
            case Input::ExitFromMenu:
                clickInMenu(test::actionWithId(actions, 17));
                break;
            case Input::PasteFromMenu:
                clickInMenu(test::actionWithId(actions, 18));
                break;
            case Input::PasteShortcut: {
                // The shortcut event goes straight to the action, which triggers it as a Ctrl+V
                // press would, without needing key focus.
                QShortcutEvent shortcut(QKeySequence("Ctrl+V"), 0);
                QCoreApplication::sendEvent(test::actionWithId(actions, 18), &shortcut);
                break;
            }
        }
    }

    // What became of the input.
    Outcome outcome(Input input) const {
        // A stop outranks delivery, so an input that also reached its target still counts as
        // Stopped.
        if (stops > 0) {
            return Outcome::Stopped;
        }
        bool served = false;
        switch (input) {
            case Input::VolumePress:
                served = volume->presses > 0;
                break;
            case Input::EscInVolume:
            case Input::CtrlBreakInVolume:
                served = volume->keys > 0;
                break;
            case Input::CloseFrame:
                // A frame that is still visible means the close was not carried out.
                served = !frame.isVisible();
                break;
            case Input::CancelInBox:
                served = state.progressCancel;
                break;
            case Input::PalettePress:
                served = !paletteCommands.empty();
                break;
            case Input::ExitFromMenu:
                served = exits > 0;
                break;
            case Input::PasteFromMenu:
            case Input::PasteShortcut:
                served = pastes > 0;
                break;
        }
        return served ? Outcome::Served : Outcome::Dropped;
    }

    Outcome attempt(Pump kind, Input input) {
        stops = exits = pastes = 0;
        volume->presses = volume->keys = 0;
        paletteCommands.clear();
        // The progress total is set before the box opens.
        state.progressTotal = 3;
        // Only DrainWithoutBox runs with no progress box; the palette is opened for every pump.
        if (kind != Pump::DrainWithoutBox) {
            dialogs.openProgressBox();
        }
        dialogs.openCommandPalette(QPoint(600, 500));
        if (kind == Pump::None) {
            give(input);
        } else {
            queue([this, input] { give(input); });
            runPump(kind);
        }
        dialogs.closeProgressBox();
        dialogs.closeCommandPalette();
        // Closing one popup can leave another active, so the loop runs until there is none and the
        // next row starts clean.
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        return outcome(input);
    }

    test::TestFrame frame;
    std::vector<QAction*> actions = test::addFrameMenu(frame);
    // The central widget is the parent and deletes it with the frame.
    InputCounter* volume = new InputCounter(frame.centralWidget());
    DialogState state;
    QtDialogs dialogs{&frame, state, "KELVRA"};
    // Members are built in declaration order, so the clock already exists when the pump, which
    // takes it by reference, is built.
    ManualTickClock clock;
    QtMessagePump pump{&frame, &dialogs, clock};
    int stops = 0;
    int exits = 0;
    int pastes = 0;
    std::vector<int> paletteCommands;
};

TEST_F(PumpTest, WhatEachPumpServes) {
    struct Row {
        Pump pump;
        Input input;
        Outcome outcome;
    };
    const Row rows[] = {
        // Outside the pumps everything goes where it is aimed.
        {Pump::None, Input::VolumePress, Outcome::Served},
        {Pump::None, Input::EscInVolume, Outcome::Served},
        {Pump::None, Input::CancelInBox, Outcome::Served},
        {Pump::None, Input::PalettePress, Outcome::Served},
        {Pump::None, Input::PasteFromMenu, Outcome::Served},
        {Pump::None, Input::PasteShortcut, Outcome::Served},
        // The link's waits and the pause serve the frame's windows and the progress box,
        // turn stop requests into stops and start no command.
        {Pump::LinkWait, Input::VolumePress, Outcome::Served},
        {Pump::LinkWait, Input::EscInVolume, Outcome::Stopped},
        {Pump::LinkWait, Input::CtrlBreakInVolume, Outcome::Stopped},
        {Pump::LinkWait, Input::CloseFrame, Outcome::Stopped},
        {Pump::LinkWait, Input::CancelInBox, Outcome::Served},
        {Pump::LinkWait, Input::PalettePress, Outcome::Dropped},
        {Pump::LinkWait, Input::ExitFromMenu, Outcome::Stopped},
        {Pump::LinkWait, Input::PasteFromMenu, Outcome::Dropped},
        {Pump::LinkWait, Input::PasteShortcut, Outcome::Dropped},
        {Pump::Pause, Input::VolumePress, Outcome::Served},
        {Pump::Pause, Input::EscInVolume, Outcome::Stopped},
        {Pump::Pause, Input::CloseFrame, Outcome::Stopped},
        {Pump::Pause, Input::CancelInBox, Outcome::Served},
        {Pump::Pause, Input::PalettePress, Outcome::Dropped},
        {Pump::Pause, Input::ExitFromMenu, Outcome::Stopped},
        {Pump::Pause, Input::PasteFromMenu, Outcome::Dropped},
        // A walk with its progress box open serves that box and the stop requests only.
        {Pump::DrainWithBox, Input::VolumePress, Outcome::Dropped},
        {Pump::DrainWithBox, Input::EscInVolume, Outcome::Stopped},
        {Pump::DrainWithBox, Input::CloseFrame, Outcome::Stopped},
        {Pump::DrainWithBox, Input::CancelInBox, Outcome::Served},
        {Pump::DrainWithBox, Input::PalettePress, Outcome::Dropped},
        {Pump::DrainWithBox, Input::ExitFromMenu, Outcome::Stopped},
        {Pump::DrainWithBox, Input::PasteShortcut, Outcome::Dropped},
        // Without a box it serves every window, but still starts no command.
        {Pump::DrainWithoutBox, Input::VolumePress, Outcome::Served},
        {Pump::DrainWithoutBox, Input::EscInVolume, Outcome::Stopped},
        {Pump::DrainWithoutBox, Input::PalettePress, Outcome::Dropped},
        {Pump::DrainWithoutBox, Input::PasteFromMenu, Outcome::Dropped},
    };
    // attempt resets every counter, so each row is judged on its own input. The frame must still
    // be visible, and the pump must be back in Idle.
    for (const Row& row : rows) {
        EXPECT_EQ(attempt(row.pump, row.input), row.outcome)
            << nameOf(row.pump) << ", input " << static_cast<int>(row.input);
        EXPECT_TRUE(frame.isVisible()) << nameOf(row.pump);
        EXPECT_EQ(pump.mode(), QtMessagePump::Mode::Idle);
    }
}

TEST_F(PumpTest, WithoutAStopHandlerStopRequestsReachTheWindows) {
    // With no handler to call, the pump passes Esc and Exit on to their targets as ordinary input.
    pump.setStopHandler(nullptr);
    EXPECT_EQ(attempt(Pump::LinkWait, Input::EscInVolume), Outcome::Served);
    EXPECT_EQ(attempt(Pump::LinkWait, Input::ExitFromMenu), Outcome::Served);
}

TEST_F(PumpTest, PumpsNestAndRestoreTheirMode) {
    std::vector<QtMessagePump::Mode> seen;
    queue([&] {
        seen.push_back(pump.mode());
        queue([&] { seen.push_back(pump.mode()); });
        pump.drainDialogEvents();
        seen.push_back(pump.mode());
    });
    // The outer round runs the first action in LinkWait; the drain inside it runs the second in
    // DialogDrain and then gives LinkWait back.
    pump.dispatchOneFrameEvent();
    using Mode = QtMessagePump::Mode;
    EXPECT_EQ(seen, (std::vector<Mode>{Mode::LinkWait, Mode::DialogDrain, Mode::LinkWait}));
    EXPECT_EQ(pump.mode(), Mode::Idle);
}

TEST_F(PumpTest, PauseLastsByTheTickClock) {
    bool servedDuringPause = false;
    queue([&] {
        // At 499 of the 500 ms the pause must still be running and serving queued input.
        clock.advance(499);
        servedDuringPause = pump.mode() == QtMessagePump::Mode::Pause;
    });
    // Only this timer moves the clock to the end of the pause.
    bool finalTickGiven = false;
    QTimer::singleShot(20, [&] {
        finalTickGiven = true;
        clock.advance(1);
    });
    // Starting 256 ms before the 32-bit wrap, the end is 0xFFFFFF00 + 500, which wraps to 244, so
    // the pause must measure elapsed time across the wrap.
    clock.set(0xFFFFFF00u);  // across the wrap of the counter
    pump.pauseWithFrameEvents(500);
    EXPECT_TRUE(servedDuringPause);
    EXPECT_TRUE(finalTickGiven);
    EXPECT_EQ(clock.nowMs(), 0xFFFFFF00u + 500u);

    bool ran = false;
    queue([&] { ran = true; });
    // A zero-length pause returns without processing the queued action, which the plain
    // processEvents call then runs.
    pump.pauseWithFrameEvents(0);
    EXPECT_FALSE(ran) << "a pause of 0 ms returns at once";
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kelvra
