/*
 * Drives the whole program on the offscreen platform: FrameWalk starts vnasim on loopback with
 * drive C: in a temporary folder, builds and shows the frame over a PC drive in another, and waits
 * until both windows exist and the PC side is listed. DialogAnswers answers the program's modal
 * dialogs from a timer, taking answers from a queue that tests fill before they trigger a command,
 * and it runs watched actions once their condition holds. Dialogs that come with an empty queue
 * are cancelled and recorded, and TearDown fails the test if any came.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Simulator.h"
#include "instrument/FileServiceFixture.h"
#include "panes/VolumeWindow.h"
#include "shell/DialogBuilder.h"
#include "shell/DialogTemplate.h"
#include "shell/FrameWindow.h"
#include "shell/QtDialogs.h"
#include "shell/QtUserInterface.h"
#include "shell/Sides.h"
#include "support/TempDir.h"

namespace kelvra::test {

// Plays the user at the program's modal dialogs: each dialog that opens is answered by the next
// answer of the queue, and its text is kept. A dialog nobody expected is cancelled and noted,
// so a test fails instead of hanging.
class DialogAnswers {
  public:
    using Answer = std::function<void(TemplateDialog&)>;

    // A zero interval timer fires on each pass of the event loop, including inside a modal
    // dialog's own loop, so serve runs while the triggered command is still blocked.
    DialogAnswers() {
        poll_.setInterval(0);
        QObject::connect(&poll_, &QTimer::timeout, [this] { serve(); });
        poll_.start();
    }

    // Answers are used in order, one for each dialog, and must be queued before the command that
    // opens the dialog.
    void push(Answer answer) { answers_.push_back(std::move(answer)); }
    bool done() const { return answers_.empty(); }

    // What the dialogs said: their message or prompt text, in order.
    std::vector<std::string> texts;
    // Texts of dialogs that came when no answer was queued.
    std::vector<std::string> unexpected;

    // Something to do while the program runs, once `ready` says so.
    void whenReady(std::function<bool()> ready, std::function<void()> action) {
        watches_.push_back({std::move(ready), std::move(action)});
    }

    static Answer ok() {
        return [](TemplateDialog& d) {
            QTest::mouseClick(d.itemAs<QPushButton>(kIdOk), Qt::LeftButton);
        };
    }
    static Answer cancel() {
        return [](TemplateDialog& d) {
            QTest::mouseClick(d.itemAs<QPushButton>(kIdCancel), Qt::LeftButton);
        };
    }
    static Answer type(const std::string& text) {
        return [text](TemplateDialog& d) {
            auto* edit = d.itemAs<QLineEdit>(kIdEntryEdit);
            edit->setText(QString::fromStdString(text));
            QTest::mouseClick(d.itemAs<QPushButton>(kIdOk), Qt::LeftButton);
        };
    }

  private:
    // Ready watches come first, and at most one action runs per tick. The action is moved out and
    // erased before it runs, and the loop returns, so an action that adds watches does not disturb
    // the iteration.
    void serve() {
        for (auto it = watches_.begin(); it != watches_.end(); ++it) {
            if (it->first()) {
                auto action = std::move(it->second);
                watches_.erase(it);
                action();
                return;
            }
        }
        auto* dialog = qobject_cast<TemplateDialog*>(QApplication::activeModalWidget());
        // Modal widgets that are not template dialogs, and hidden ones, are left alone.
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        std::string text;
        // Without a message label the recorded text is empty.
        if (auto* label = dialog->itemAs<QLabel>(kIdMessageText)) {
            text = label->text().toStdString();
        }
        if (answers_.empty()) {
            unexpected.push_back(text);
            // Rejecting ends the unexpected dialog's loop, so the test goes on rather than
            // hanging.
            dialog->reject();
            return;
        }
        texts.push_back(text);
        // The answer is popped before it runs, so a dialog it opens in turn gets the next one.
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        answer(*dialog);
    }

    QTimer poll_;
    std::deque<Answer> answers_;
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> watches_;
};

// The whole program on the offscreen platform: the frame with its two windows, a PC drive C:
// in a temporary folder, and vnasim on loopback with its drive C: in another.
class FrameWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::SimConfig config;
        // Port 0 lets the simulator pick a free port; useTcpip reads it back from
        // simulator->port().
        config.port = 0;
        config.model = "KT7200";
        config.serial = "SN4711";
        config.drives.push_back(sim::DriveSpec{'C', vnaDir.path(), "Hard Drive"});
        simulator = std::make_unique<sim::Simulator>(config);
        std::string error;
        ASSERT_TRUE(simulator->start(error)) << error;
        FrameOptions options;
        options.modulePath = (exeDir.path() / "kelvra").string();
        options.computerName = "TESTPC";
        // Finding a program gives an empty string for every name.
        options.findProgram = [](std::string_view) { return std::string(); };
        frame = std::make_unique<FrameWindow>(state, options);
        frame->show();
        // Start-up counts as done once both windows exist, the PC list has rows and the stop flag
        // is set, with up to 20 s allowed.
        QTRY_VERIFY_WITH_TIMEOUT(frame->pcWindow() != nullptr && frame->vnaWindow() != nullptr &&
                                     state.pcList.rowCount() > 0 && state.stopRequested,
                                 20000);
    }

    void TearDown() override {
        if (frame != nullptr) {
            frame->close();
        }
        frame.reset();
        // The front of the list is streamed only when the expectation fails, that is when it is
        // not empty.
        EXPECT_TRUE(answers.unexpected.empty()) << answers.unexpected.front();
    }

    // Sets the interface to TCP/IP on the simulator's port through the interface dialog.
    void useTcpip() {
        // Queued before the trigger, because the interface dialog is modal and trigger returns
        // only once it closes.
        answers.push([this](TemplateDialog& d) {
            d.itemAs<QRadioButton>(KindTcpip)->click();
            d.itemAs<QLineEdit>(72)->setText(QStringLiteral("127.0.0.1"));
            d.itemAs<QLineEdit>(78)->setText(QString::number(simulator->port()));
            QTest::mouseClick(d.itemAs<QPushButton>(kIdOk), Qt::LeftButton);
        });
        trigger(FrameCommand::Interface);
    }

    void trigger(int command) { frame->action(command)->trigger(); }

    QWindow* screen() { return frame->windowHandle(); }
    VolumeWindow* window(Side side) {
        return side == SideVna ? frame->vnaWindow() : frame->pcWindow();
    }
    // A missing name records a failure and gives row 0, so the test goes on clicking that row.
    int rowOf(Side side, const std::string& name) {
        const FileEntryList& list = listOf(state, side);
        for (int i = 0; i < list.rowCount(); ++i) {
            if (list.nameAt(i) == name) {
                return i;
            }
        }
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // The point lies five characters into the row and halfway down it: row 2 with rows 16 high
    // gives y = 40. It is mapped from the pane canvas to frame coordinates because the mouse
    // events go to the frame's window.
    QPoint at(Side side, int row) {
        const PaneMetrics m = measurePaneFont();
        const QPoint p(5 * m.charWidth, row * m.rowHeight + m.rowHeight / 2);
        return window(side)->pane().canvas()->mapTo(frame.get(), p);
    }
    void click(Side side, const std::string& name, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseClick(screen(), Qt::LeftButton, keys, at(side, rowOf(side, name)));
    }
    void open(Side side, const std::string& name) {
        QTest::mouseDClick(screen(), Qt::LeftButton, {}, at(side, rowOf(side, name)));
    }
    void activate(Side side) {
        frame->mdiClient().setActiveSubWindow(window(side));
        QTRY_COMPARE(state.activeSide, side);
    }
    std::vector<std::string> names(Side side) {
        std::vector<std::string> result;
        const FileEntryList& list = listOf(state, side);
        for (int i = 0; i < list.rowCount(); ++i) {
            result.push_back(list.nameAt(i));
        }
        return result;
    }

    TempDir pcDir;
    TempDir vnaDir;
    TempDir exeDir;
    // Members are built in declaration order, so pcDir already exists when the state takes its
    // drives from it.
    ProgramState state{pcDrives(pcDir.path())};
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<FrameWindow> frame;
    DialogAnswers answers;
};

}  // namespace kelvra::test
