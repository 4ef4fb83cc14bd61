/*
 * Tests the message box, text entry and about box that QtDialogs runs modally. In each test, a
 * ModalDriver callback acts on the open dialog, mostly through perform. The test then checks the
 * return value and what the dialog wrote into the shared DialogState: dialogAccepted, and
 * entryText for text entry. Layout checks compare widget geometry and position with template
 * rectangles that mapRect converts to pixels.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "GuiTestSupport.h"
#include "shell/DialogBuilder.h"
#include "shell/QtDialogs.h"
#include "shell/ShellPictures.h"

namespace kelvra {
namespace {

using test::ModalDriver;

enum class Action { ClickOk, ClickCancel, PressEsc, PressEnter };

// ASSERT_NE in a void function returns from perform only, so a dialog that is not a TemplateDialog
// fails the test without the action being taken.
void perform(QDialog& dialog, Action action) {
    auto* templateDialog = qobject_cast<TemplateDialog*>(&dialog);
    ASSERT_NE(templateDialog, nullptr);
    switch (action) {
        case Action::ClickOk:
            QTest::mouseClick(templateDialog->itemAs<QPushButton>(kIdOk), Qt::LeftButton);
            break;
        case Action::ClickCancel:
            QTest::mouseClick(templateDialog->itemAs<QPushButton>(kIdCancel), Qt::LeftButton);
            break;
        case Action::PressEsc:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case Action::PressEnter:
            QTest::keyClick(&dialog, Qt::Key_Return);
            break;
    }
}

class DialogsTest : public ::testing::Test {
  protected:
    test::TestFrame frame;
    DialogState state;
    QtDialogs dialogs{&frame, state, "KELVRA File Manager 0.1.0"};
};

TEST_F(DialogsTest, MessageBoxOutcomes) {
    struct Case {
        int kind;
        Action action;
        bool accepted;
    };
    // Kind 2 has a Cancel button and kind 1 has none; in both, Esc rejects and Return accepts
    // through the default OK button.
    const Case cases[] = {
        {2, Action::ClickOk, true},    {2, Action::ClickCancel, false},
        {2, Action::PressEsc, false},  {2, Action::PressEnter, true},
        {1, Action::ClickOk, true},    {1, Action::PressEsc, false},
        {1, Action::PressEnter, true},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected value, so the check proves that the
        // dialog wrote it.
        state.dialogAccepted = !c.accepted;
        ModalDriver driver([&](QDialog& d) { perform(d, c.action); });
        EXPECT_EQ(dialogs.showMessageBox("Delete", "Delete 3 Files?", c.kind,
                                         c.kind == 1 ? kIconQuestion : kIconQuestionBlue),
                  0);
        EXPECT_TRUE(driver.ran());
        EXPECT_FALSE(driver.leftOpen()) << "kind " << c.kind;
        EXPECT_EQ(state.dialogAccepted, c.accepted) << "kind " << c.kind;
    }
}

TEST_F(DialogsTest, MessageBoxShowsItsTemplate) {
    ModalDriver driver([&](QDialog& d) {
        auto& dialog = static_cast<TemplateDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), "0123456789");
        // 228 units wide: 40 characters of message.
        EXPECT_EQ(dialog.size(), dialog.mapRect(DialogRect{0, 0, 228, 48}).size());
        EXPECT_EQ(dialog.itemAs<QLabel>(kIdMessageText)->text(), QString(40, 'm'));
        EXPECT_EQ(dialog.itemAs<QPushButton>(kIdCancel), nullptr);
        // The 40-unit OK button is centred in the 228-unit width: (228 - 40) / 2 = 94.
        EXPECT_EQ(dialog.itemAs<QPushButton>(kIdOk)->geometry(),
                  dialog.mapRect(DialogRect{94, 26, 40, 10}));
        // The icon of kind 1 is the question icon.
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        bool iconShown = false;
        for (const QLabel* label : labels) {
            // Only the last label that has a pixmap decides the result, so the icon must be the
            // only picture in the dialog.
            if (!label->pixmap().isNull()) {
                iconShown = label->pixmap().toImage() == iconPicture("5questionicon").toImage();
            }
        }
        EXPECT_TRUE(iconShown);
        // Centred over the frame's client area, a quarter of its free height down.
        const QWidget* client = frame.centralWidget();
        const int caption = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // Given the client size, the title bar height and the dialog size, this returns the offset
        // that is compared, in global coordinates, with the dialog's position.
        const DialogOffset at = centreOverParent(client->width(), client->height(), caption,
                                                 dialog.width(), dialog.height());
        EXPECT_EQ(dialog.pos(), client->mapToGlobal(QPoint(at.x, at.y)));
        perform(d, Action::ClickOk);
    });
    dialogs.showMessageBox("0123456789", std::string(40, 'm'), 1, kIconQuestion);
    EXPECT_TRUE(driver.ran());
}

TEST_F(DialogsTest, TextEntryOutcomes) {
    struct Case {
        int lastCommand;
        const char* typed;
        Action action;
        bool accepted;
        std::string entry;
    };
    // The last command chosen decides how a blank entry is treated: for 16 it cancels, for 21 it
    // is accepted and trimmed to "". Cancel or Esc leaves entryText as it was.
    const Case cases[] = {
        {16, "NEWDIR", Action::ClickOk, true, "NEWDIR"},
        {16, "   ", Action::ClickOk, false, ""},  // a blank folder name cancels
        {16, "", Action::PressEnter, false, ""},
        {21, "   ", Action::ClickOk, true, ""},  // a blank filter removes the filter
        {21, "*.s2p", Action::PressEnter, true, "*.s2p"},
        {21, "*.s2p", Action::ClickCancel, false, "start"},  // Cancel keeps the text
        {28, "x", Action::PressEsc, false, "start"},
        {21, "\xC3\xA9t\xC3\xA9", Action::ClickOk, true, "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        state.lastCommand = c.lastCommand;
        state.entryText = "start";
        state.dialogAccepted = !c.accepted;
        ModalDriver driver([&](QDialog& d) {
            auto* edit = static_cast<TemplateDialog&>(d).itemAs<QLineEdit>(kIdEntryEdit);
            // The edit opens with the stored entryText.
            EXPECT_EQ(edit->text(), "start");
            edit->clear();
            // The text goes through fromUtf8, so the multi-byte case has to come back byte for
            // byte in entryText.
            edit->insert(QString::fromUtf8(c.typed));
            perform(d, c.action);
        });
        EXPECT_EQ(dialogs.askText("KELVRA File Manager 0.1.0", "Enter a Filename Filter"), 0);
        EXPECT_FALSE(driver.leftOpen());
        EXPECT_EQ(state.dialogAccepted, c.accepted) << "'" << c.typed << "'";
        EXPECT_EQ(state.entryText, c.entry) << "'" << c.typed << "'";
    }
}

TEST_F(DialogsTest, TextEntryKeepsSixtyTwoCharacters) {
    state.lastCommand = 21;
    state.entryText = std::string(80, 'a');
    ModalDriver driver([&](QDialog& d) {
        auto& dialog = static_cast<TemplateDialog&>(d);
        // The edit of a 23-character prompt is 92 units wide.
        EXPECT_EQ(dialog.itemAs<QLineEdit>(kIdEntryEdit)->width(),
                  dialog.mapRect(DialogRect{0, 0, 92, 12}).width());
        // The edit holds only 62 of the 80 stored characters and is then full, so the four typed
        // characters are refused and 62 'a's are stored.
        QTest::keyClicks(dialog.itemAs<QLineEdit>(kIdEntryEdit), "bbbb");
        perform(d, Action::ClickOk);
    });
    dialogs.askText("Filter", "Enter a Filename Filter");
    EXPECT_TRUE(state.dialogAccepted);
    EXPECT_EQ(state.entryText, std::string(62, 'a'));
}

// Esc must leave the about box open; only OK or Return ends it, and runAboutBox then returns 1.
TEST_F(DialogsTest, AboutBoxEndsOnlyWithOk) {
    for (const Action finish : {Action::ClickOk, Action::PressEnter}) {
        ModalDriver driver([&](QDialog& d) {
            auto& dialog = static_cast<TemplateDialog&>(d);
            EXPECT_EQ(dialog.windowTitle(), "KELVRA File Manager 0.1.0");
            EXPECT_EQ(dialog.itemAs<QPushButton>(kIdCancel), nullptr);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            EXPECT_TRUE(dialog.isVisible()) << "Esc must not end the about box";
            perform(d, finish);
        });
        EXPECT_EQ(dialogs.runAboutBox(), 1);
        EXPECT_FALSE(driver.leftOpen());
    }
}

}  // namespace
}  // namespace kelvra
