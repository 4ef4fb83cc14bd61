/*
 * Saves pictures of the dialogs, the command palette, the progress box and the drag cursor frames
 * as PNG files under KELVRA_SCREENSHOT_DIR. Modal dialogs go through a test::ModalDriver whose
 * callback takes the dialog's picture and ends it with OK. Dialogs without the frameless flag get
 * a painted title bar before they are saved.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <string>

#include "GuiTestSupport.h"
#include "shell/InterfaceDialog.h"
#include "shell/ProgressBox.h"
#include "shell/QtDialogs.h"
#include "shell/ShellPictures.h"

namespace kelvra {
namespace {

// Pictures of every dialog as the offscreen platform draws it, for a person to look at. The
// offscreen platform draws no window frames, so a captioned dialog gets a plain title bar
// painted above it here.
class Screenshots : public ::testing::Test {
  protected:
    static QImage withCaption(QWidget& dialog) {
        const QImage body = test::picture(dialog);
        if (dialog.windowFlags() & Qt::FramelessWindowHint) {
            return body;
        }
        // The canvas is 2 pixels wider and 23 pixels taller than the body. For example, a 300 by
        // 200 dialog gives a 302 by 223 picture, with a 1 pixel navy border on the left, right and
        // bottom.
        constexpr int kBar = 22;
        QImage shot(body.width() + 2, body.height() + kBar + 1, QImage::Format_RGB32);
        shot.fill(QColor(0, 0, 128));
        QPainter painter(&shot);
        painter.setPen(Qt::white);
        QFont font = dialog.font();
        font.setBold(true);
        painter.setFont(font);
        // The title is inset 6 pixels from each side and centred vertically in the bar.
        painter.drawText(QRect(6, 0, shot.width() - 12, kBar), Qt::AlignVCenter,
                         dialog.windowTitle());
        painter.drawImage(1, kBar, body);
        return shot;
    }

    static void save(const QImage& image, const std::string& name) {
        const QString dir = QStringLiteral(KELVRA_SCREENSHOT_DIR);
        // If the folder cannot be made, this helper returns before it tries to save.
        ASSERT_TRUE(QDir().mkpath(dir));
        EXPECT_TRUE(image.save(dir + "/" + QString::fromStdString(name)));
    }

    // Opens a modal dialog with `open`, takes its picture and ends it with OK.
    void shootModal(const std::string& name, const std::function<void()>& open) {
        // The callback gets the running dialog, saves its captioned picture and clicks its OK item
        // to end it. The cast assumes every modal dialog shot here is a TemplateDialog.
        test::ModalDriver driver([&](QDialog& d) {
            save(withCaption(d), name);
            QTest::mouseClick(static_cast<TemplateDialog&>(d).itemAs<QPushButton>(kIdOk),
                              Qt::LeftButton);
        });
        open();
        // The callback must have run and the dialog must not be left open. Otherwise the test
        // fails and names the picture.
        EXPECT_TRUE(driver.ran()) << name;
        EXPECT_FALSE(driver.leftOpen()) << name;
    }

    test::TestFrame frame;
    DialogState state;
    QtDialogs dialogs{&frame, state, "KELVRA File Manager 0.1.0"};
};

TEST_F(Screenshots, MessageAndConfirmationBoxes) {
    shootModal("message_box.png", [&] {
        dialogs.showMessageBox("KELVRA File Manager 0.1.0", "2 Files Failed to Copy",
                               kMessageKindOk, kIconQuestion);
    });
    shootModal("confirmation_box.png", [&] {
        dialogs.showMessageBox("Paste", "Copy 12 Files and Folders to C:\\measurements\\day1 ?",
                               kMessageKindOkCancel, kIconQuestionBlue);
    });
}

TEST_F(Screenshots, TextEntryBox) {
    // This is pre-filled text, and the check after OK expects it unchanged.
    state.entryText = "*.s2p";
    state.lastCommand = 21;
    shootModal("text_entry.png",
               [&] { dialogs.askText("KELVRA File Manager 0.1.0", "Enter a Filename Filter"); });
    EXPECT_EQ(state.entryText, "*.s2p");
}

TEST_F(Screenshots, AboutBox) {
    shootModal("about_box.png", [&] { dialogs.runAboutBox(); });
}

TEST_F(Screenshots, InterfaceDialog) {
    InstrumentLink link;
    std::int16_t address = 6;
    shootModal("interface_dialog.png", [&] { runInterfaceDialog(&frame, link, address); });
}

TEST_F(Screenshots, CommandPalette) {
    dialogs.openCommandPalette(QPoint(300, 300));
    save(withCaption(*dialogs.commandPalette()), "command_palette.png");
}

TEST_F(Screenshots, ProgressBox) {
    state.messageText = "COPYING From C:\\measurements\\day1...";
    state.progressTotal = 5;
    dialogs.openProgressBox();
    for (const char* item :
         {"C:\\measurements\\day1\\filter.s2p", "C:\\measurements\\day1\\amp.s2p"}) {
        state.entryText = item;
        dialogs.stepProgressBox();
    }
    save(withCaption(*dialogs.progressBox()), "progress_box.png");
}

TEST_F(Screenshots, DragCursorFrames) {
    const std::vector<QPixmap> frames = horseyFrames();
    ASSERT_EQ(frames.size(), 8u);
    // The eight frames are drawn side by side at four times kIconSize each. Frame i starts at x =
    // i * 4 * kIconSize, on a light grey ground.
    QImage strip(kIconSize * 8 * 4, kIconSize * 4, QImage::Format_RGB32);
    strip.fill(QColor(212, 208, 200));
    QPainter painter(&strip);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        painter.drawPixmap(
            QRect(static_cast<int>(i) * kIconSize * 4, 0, kIconSize * 4, kIconSize * 4), frames[i]);
    }
    // Painting ends before the image is saved.
    painter.end();
    save(strip, "drag_cursor.png");
}

}  // namespace
}  // namespace kelvra
