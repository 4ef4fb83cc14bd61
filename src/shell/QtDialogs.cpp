/*
 * Runs the frame's dialogs on Qt. The modal boxes are stack objects ended from their command
 * signal, and they report through the shared DialogState. The palette and the progress box live on
 * the heap behind QPointer guards; closing one hides it at once and deletes it later. Opening
 * either of these closes the one already open, and the destructor closes both.
 */
#include "shell/QtDialogs.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>

#include "platform/HostServices.h"
#include "shell/CommandPalette.h"
#include "shell/DialogText.h"
#include "shell/ProgressBox.h"
#include "shell/ResourceDialogs.h"

namespace kelvra {

namespace {

// The text-entry box reads at most this many characters back.
constexpr int kEntryMaxChars = 62;

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Closes a modeless dialog now and deletes it once control is back in an event loop: it may be
// the object whose event handler is running.
void dismiss(QWidget* dialog) {
    dialog->hide();
    dialog->deleteLater();
}

}  // namespace

QtDialogs::QtDialogs(QWidget* frame, DialogState& state, std::string frameTitle)
    : frame_(frame), state_(state), frameTitle_(std::move(frameTitle)) {}

QtDialogs::~QtDialogs() {
    closeCommandPalette();
    closeProgressBox();
}

int QtDialogs::showMessageBox(std::string_view caption, std::string_view message, int kind,
                              int icon) {
    TemplateDialog dialog(messageBoxTemplate(caption, message, kind, icon), frame_);
    dialog.centreOverParent();
    // Only OK and Cancel end the box; any other command id leaves it open.
    QObject::connect(&dialog, &TemplateDialog::command, &dialog, [&](int id) {
        if (id == kIdOk || id == kIdCancel) {
            state_.dialogAccepted = id == kIdOk;
            dialog.done(0);
        }
    });
    // The answer is only in dialogAccepted; the return value is 0 whatever the user chose.
    dialog.exec();
    return 0;
}

int QtDialogs::askText(std::string_view caption, std::string_view prompt) {
    TemplateDialog dialog(textEntryTemplate(caption, prompt), frame_);
    dialog.centreOverParent();
    auto* edit = dialog.itemAs<QLineEdit>(kIdEntryEdit);
    // The limit also truncates the starting text set below, and the read-back trims to the same
    // count.
    edit->setMaxLength(kEntryMaxChars);
    edit->setText(toQString(state_.entryText));
    QObject::connect(&dialog, &TemplateDialog::command, &dialog, [&](int id) {
        if (id == kIdOk) {
            // The 62 counts UTF-16 units, so the stored UTF-8 text may be longer in bytes.
            std::string text = toUtf8(edit->text().left(kEntryMaxChars));
            if (isBlankText(text)) {
                text.clear();
            }
            // For example, "   " becomes empty and is refused after Create Folder (16), but
            // accepted as empty after any other command; Cancel refuses and leaves entryText as it
            // was.
            state_.dialogAccepted = !(text.empty() && state_.lastCommand == 16);
            state_.entryText = std::move(text);
            dialog.done(0);
        } else if (id == kIdCancel) {
            state_.dialogAccepted = false;
            dialog.done(0);
        }
    });
    dialog.exec();
    return 0;
}

int QtDialogs::runAboutBox() {
    const VersionRecord& version = versionRecord();
    const std::string program = modulePath();
    // The name shown is the running module's file name, or the lower-cased product name when the
    // module path is empty.
    const QString executable = program.empty() ? toQString(version.productName).toLower()
                                               : QFileInfo(toQString(program)).fileName();
    TemplateDialog dialog(aboutBoxTemplate(aboutBoxText(
                              version.fileDescription, version.productVersion, toUtf8(executable))),
                          frame_);
    dialog.setWindowTitle(toQString(frameTitle_));
    dialog.centreOverParent();
    // OK (and Enter) ends it; there is no Cancel, so Esc does nothing.
    QObject::connect(&dialog, &TemplateDialog::command, &dialog, [&](int id) {
        if (id == kIdOk) {
            // With done(1), exec returns 1, which is what the caller receives.
            dialog.done(1);
        }
    });
    return dialog.exec();
}

bool QtDialogs::openCommandPalette(QPoint mouse) {
    closeCommandPalette();
    palette_ = new CommandPalette(frame_, mouse);
    // The palette is the connection's context, so the connection goes away with it. The palette is
    // closed before the sink runs, and dismiss defers deletion because this runs inside the
    // palette's own signal.
    QObject::connect(palette_, &CommandPalette::chosen, palette_, [this](int commandId) {
        closeCommandPalette();
        if (commandSink_) {
            commandSink_(commandId);
        }
    });
    palette_->show();
    return true;
}

bool QtDialogs::closeCommandPalette() {
    if (palette_.isNull()) {
        return false;
    }
    dismiss(palette_);
    // Cleared at once, although deletion is deferred, so a later open or close finds no palette.
    palette_ = nullptr;
    return true;
}

bool QtDialogs::openProgressBox() {
    closeProgressBox();
    // The box's constructor clears progressCancel, so a Cancel from an earlier box is not carried
    // over.
    progressBox_ = new ProgressBox(frame_, state_);
    progressBox_->show();
    return true;
}

void QtDialogs::stepProgressBox() {
    // A step with no box open is ignored.
    if (!progressBox_.isNull()) {
        progressBox_->step();
    }
}

bool QtDialogs::closeProgressBox() {
    if (progressBox_.isNull()) {
        return false;
    }
    dismiss(progressBox_);
    progressBox_ = nullptr;
    return true;
}

QWidget* QtDialogs::commandPalette() const {
    return palette_.data();
}

QWidget* QtDialogs::progressBox() const {
    return progressBox_.data();
}

ProgressBox* QtDialogs::progressBoxWindow() const {
    return progressBox_.data();
}

}  // namespace kelvra
