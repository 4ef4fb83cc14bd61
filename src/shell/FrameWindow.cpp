/*
 * The program's main window. The constructor resets the shared ProgramState to defaults, then lets
 * readSettings override them, builds the menu and the window area, and watches the area's
 * viewport. The viewport's first paint posts a start-up event, which creates the PC and VNA volume
 * windows. Menu, palette and internal commands all pass through command(), which records the id,
 * dispatches it and then marks the program idle unless the link is waiting. Closing goes through a
 * stop request, then the closing of the child windows, then shutDown, which runs once and closes
 * the link before writing the settings.
 */
#include "shell/FrameWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QString>

#include "instrument/CopyPaste.h"
#include "instrument/Delete.h"
#include "instrument/InstrumentListing.h"
#include "instrument/Rename.h"
#include "link/LinkLifecycle.h"
#include "link/SocketTransport.h"
#include "panes/VolumeWindow.h"
#include "platform/HostServices.h"
#include "shell/BusyState.h"
#include "shell/InterfaceDialog.h"
#include "shell/QtUserInterface.h"
#include "shell/Settings.h"
#include "shell/ShellPictures.h"
#include "shell/Sides.h"

namespace kelvra {

namespace {

// Posted to itself by the frame's first paint: the volume windows are made once the frame
// shows.
const QEvent::Type kStartUpEvent = static_cast<QEvent::Type>(QEvent::User + 400);

// These limits are applied by cut, which counts bytes rather than characters.
constexpr std::size_t kClassNameMax = 30;
constexpr std::size_t kDescriptionMax = 90;
constexpr std::size_t kVersionMax = 30;
constexpr std::size_t kWindowTitleMax = 63;
constexpr const char* kFrameUsbSerial = "KT7357A-12345";

// Hands the view's bytes over with an explicit size, so the view need not be null-terminated.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Keeps at most max bytes; a shorter text is returned whole.
std::string cut(std::string_view text, std::size_t max) {
    return std::string(text.substr(0, std::min(text.size(), max)));
}

// The description is cut to 90 bytes and the version to 30, joined by one space.
std::string frameTitleFrom(const VersionRecord& version) {
    return cut(version.fileDescription, kDescriptionMax) + " " +
           cut(version.productVersion, kVersionMax);
}

}  // namespace

// The order of the steps matters. Options get their defaults before buildHelpCommand uses them.
// The state is reset before readSettings can override it. ui_ must exist before attachLink and
// createMenu, which both use it.
FrameWindow::FrameWindow(ProgramState& state, FrameOptions options)
    : state_(state), options_(std::move(options)) {
    const VersionRecord& version = versionRecord();
    setObjectName(qs(cut(version.productName, kClassNameMax)));
    state_.frameTitle = frameTitleFrom(version);
    // An empty module path or finder means the real executable path and the search path are used.
    if (options_.modulePath.empty()) {
        options_.modulePath = modulePath();
    }
    if (!options_.findProgram) {
        options_.findProgram = [](std::string_view program) { return findOnPath(program); };
    }

    // The program's values start from their defaults; the settings file then has its say.
    state_.listingInProgress = false;
    state_.busy = false;
    state_.instrumentIdentified = false;
    state_.vnaTitleSet = false;
    state_.instrumentFamily = 1;
    state_.gpibAddress = 6;
    state_.pcPath.clear();
    state_.vnaPath.clear();
    state_.fileFilter.clear();
    InstrumentLink& link = state_.link;
    link.interfaceKind = KindGpib;
    link.tcpPort = kDefaultTcpPort;
    link.usbVendorId = kDefaultUsbVendorId;
    link.usbProductId = kDefaultUsbProductId;
    link.usbSerial = kFrameUsbSerial;
    link.ipAddress = kDefaultIpAddress;

    metrics_ = measurePaneFont();
    state_.vnaWindowTitle = "VNA files";
    forgetClipboard(state_);
    std::string computer = options_.computerName.empty() ? computerName() : options_.computerName;
    // The name is cut to 57 bytes so that, with " Files" appended, the title stays within 63
    // bytes. An empty host name becomes "PC".
    state_.pcWindowTitle =
        cut(computer.empty() ? std::string("PC") : computer, kWindowTitleMax - 6) + " Files";

    ui_ = std::make_unique<QtUserInterface>(this, state_.dialogs, state_.frameTitle);
    attachLink(state_.link, nullptr, ui_.get(), &state_.stopRequested);
    // A stop from the interface's event pump only sets the flag that running operations check.
    ui_->pump().setStopHandler([this] { state_.stopRequested = true; });
    ui_->windows().setCommandSink([this](int id) { command(id); });

    // Overwrites link values and the GPIB address with whatever the settings file holds.
    readSettings(state_.settings, options_.modulePath, link, state_.gpibAddress);
    // Every run starts on GPIB whatever was stored; with HS488 off nothing is configured.
    link.interfaceKind = KindGpib;
    // Index 0 is the "OFF" entry of the HS488 list, so no HS488 setting is left pending.
    if (link.hs488Index == 0) {
        link.hs488Pending = 0;
    }
    help_ = buildHelpCommand(options_.modulePath, options_.findProgram);

    setWindowTitle(qs(state_.frameTitle));
    setWindowIcon(QIcon(iconPicture("1kelvraicon")));
    setGeometry(100, 100, 800, 600);
    createMenu();
    // The area is a child of the frame, so Qt deletes it with the frame.
    mdiClient_ = new QMdiArea(this);
    mdiClient_->setObjectName(QStringLiteral("MDICLIENT"));
    setCentralWidget(mdiClient_);
    // The filter sees the viewport's paint events; eventFilter uses the first one to start up.
    mdiClient_->viewport()->installEventFilter(this);
    // Keeps activeSide in step with the sub-window that has just been activated.
    connect(mdiClient_, &QMdiArea::subWindowActivated, this,
            [this] { state_.activeSide = activeSideOf(*mdiClient_, pcWindow_); });
}

// The filter is removed before shutDown. shutDown does nothing if closeEvent has already run it.
FrameWindow::~FrameWindow() {
    if (mdiClient_ != nullptr) {
        mdiClient_->viewport()->removeEventFilter(this);
    }
    shutDown();
}

void FrameWindow::createMenu() {
    // A null menu puts the action straight on the menu bar. The id is stored as the action's data
    // so that action() can find it, and every action is collected for ui_->menus().
    auto add = [this](QMenu* menu, const char* text, int id) {
        QAction* action = menu != nullptr ? menu->addAction(QString::fromUtf8(text))
                                          : menuBar()->addAction(QString::fromUtf8(text));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { command(id); });
        actions_.push_back(action);
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, "Select All", FrameCommand::SelectAll);
    add(file, "Copy", FrameCommand::Copy);
    add(file, "Paste", FrameCommand::Paste);
    add(file, "Delete", FrameCommand::Delete);
    add(file, "Rename", FrameCommand::Rename);
    add(file, "Create Folder", FrameCommand::CreateFolder);
    add(file, "File Filter", FrameCommand::FileFilter);
    file->addSeparator();
    add(file, "&Refresh", FrameCommand::Refresh);
    file->addSeparator();
    add(file, "Exit", FrameCommand::Exit);
    add(nullptr, "&Interface", FrameCommand::Interface);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, "&About", FrameCommand::About);
    add(help, "&Help", FrameCommand::Help);
    ui_->menus().setActions(actions_);
}

// Searches linearly by the stored id. It returns nullptr for ids that have no menu entry, such as
// CreatePcWindow.
QAction* FrameWindow::action(int id) const {
    for (QAction* action : actions_) {
        if (action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

bool FrameWindow::event(QEvent* event) {
    // The private start-up event is consumed here; everything else goes to QMainWindow.
    if (event->type() == kStartUpEvent) {
        startUp();
        return true;
    }
    return QMainWindow::event(event);
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window area covers the frame, so its first paint is the frame's first paint.
    if (event->type() == QEvent::Paint && !firstPaintSeen_ && mdiClient_ != nullptr &&
        watched == mdiClient_->viewport()) {
        firstPaintSeen_ = true;
        QCoreApplication::postEvent(this, new QEvent(kStartUpEvent));
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrameWindow::startUp() {
    // Guards against a second start-up event. The PC window is created before the VNA window.
    if (startUpDone_) {
        return;
    }
    startUpDone_ = true;
    command(FrameCommand::CreatePcWindow);
    command(FrameCommand::CreateVnaWindow);
}

// The window deletes itself when closed, and the QPointer members then read as null. The ui is
// told about it, the window lists its drives at once, the clipboard is dropped and the PC window
// takes the focus.
void FrameWindow::createVolumeWindow(Side side) {
    auto* window = new VolumeWindow(
        state_, *ui_, side, mouse_, metrics_,
        [this](QPoint at) { ui_->windows().openCommandPalette(at); }, nullptr);
    mdiClient_->addSubWindow(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    (side == SideVna ? vnaWindow_ : pcWindow_) = window;
    ui_->setVolumeWindow(side, window);
    window->show();
    window->command(kShowDrivesCommand);
    forgetClipboard(state_);
    focusPcAndTile();
}

void FrameWindow::focusPcAndTile() {
    // The PC window is activated even when the VNA window was the one just created.
    if (pcWindow_ != nullptr) {
        mdiClient_->setActiveSubWindow(pcWindow_);
        pcWindow_->setFocus();
    }
    mdiClient_->tileSubWindows();
}

void FrameWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The frame repaints its client when it changes size; the windows are laid out again then.
    if (startUpDone_ && mdiClient_ != nullptr) {
        mdiClient_->tileSubWindows();
    }
}

void FrameWindow::command(int id) {
    // lastCommand is set before the command runs, so dialogs opened by it can see which command it
    // is.
    state_.dialogs.lastCommand = id;
    runCommand(id);
    // Whatever the command did, nothing runs any more once it returns: the program is idle,
    // also after an operation that ended without listing a window again.
    if (!state_.link.waiting) {
        // A command that leaves the link waiting keeps the program running; any other leaves the
        // stop flag set.
        state_.stopRequested = true;
    }
}

void FrameWindow::runCommand(int id) {
    switch (id) {
        case FrameCommand::CreateVnaWindow:
            createVolumeWindow(SideVna);
            break;
        case FrameCommand::CreatePcWindow:
            createVolumeWindow(SidePc);
            break;
        case FrameCommand::Interface:
            // The interface settings cannot be changed while a window listing is running.
            if (!state_.listingInProgress) {
                runInterface();
            }
            break;
        case FrameCommand::Copy:
            copySelection(state_, *ui_);
            break;
        case FrameCommand::Delete:
            deleteSelection(state_, *ui_);
            // Delete, Paste and Rename each drop the clipboard afterwards, because the listed
            // entries may have changed.
            forgetClipboard(state_);
            break;
        case FrameCommand::CreateFolder:
            createFolder(state_, *ui_);
            break;
        case FrameCommand::Exit:
            close();
            break;
        case FrameCommand::Paste:
            pasteClipboard(state_, *ui_);
            forgetClipboard(state_);
            break;
        case FrameCommand::SelectAll:
            selectAll();
            break;
        case FrameCommand::CloseChildren:
            closeChildren();
            break;
        case FrameCommand::FileFilter:
            askFileFilter();
            break;
        case FrameCommand::Help:
            showHelp();
            break;
        case FrameCommand::About:
            ui_->windows().runAboutBox();
            break;
        case FrameCommand::Rename:
            renameSelection(state_, *ui_);
            forgetClipboard(state_);
            break;
        case FrameCommand::Refresh:
            // data() is null for a window that has been closed; such windows are skipped.
            for (VolumeWindow* window : {vnaWindow_.data(), pcWindow_.data()}) {
                if (window != nullptr) {
                    window->command(kShowDrivesCommand);
                }
            }
            break;
        // Ids not handled here are ignored.
        default:
            break;
    }
}

void FrameWindow::runInterface() {
    const std::int16_t hs488Before = state_.link.hs488Index;
    runInterfaceDialog(this, state_.link, state_.gpibAddress);
    // Pending is set only when a non-OFF index differs from the one before. From 0 to 3 sets it;
    // from 3 to 0 leaves it unchanged.
    if (state_.link.hs488Index != 0 && state_.link.hs488Index != hs488Before) {
        state_.link.hs488Pending = 1;
    }
}

void FrameWindow::askFileFilter() {
    // Resetting the flag stops an earlier accepted dialog from counting. The entry starts with the
    // current filter.
    state_.dialogs.dialogAccepted = false;
    state_.dialogs.entryText = state_.fileFilter;
    ui_->askText(state_.frameTitle, "Enter a Filename Filter");
    if (state_.dialogs.dialogAccepted) {
        state_.fileFilter = state_.dialogs.entryText;
        // Only the active side is listed again with the new filter.
        refreshSide(state_, *ui_, activeIsVna(state_) ? SideVna : SidePc);
    }
}

void FrameWindow::selectAll() {
    const Side side = activeIsVna(state_) ? SideVna : SidePc;
    listOf(state_, side).setAllSelected(true);
    // Selection changes only the list's state; the window must be repainted to show it.
    ui_->invalidateWindow(side);
}

void FrameWindow::showHelp() {
    // With no viewer found, Help does nothing.
    if (help_.viewer.empty()) {
        return;
    }
    const std::vector<std::string> arguments{help_.file};
    // The viewer is started detached with the help file as its only argument.
    startDetached(help_.viewer, arguments);
}

void FrameWindow::closeChildren() {
    for (QMdiSubWindow* child : mdiClient_->subWindowList()) {
        // Each child is restored before it is closed. A child that refuses to close stays, and
        // closeEvent checks for that.
        child->showNormal();
        child->close();
    }
    forgetClipboard(state_);
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    // While an operation runs a close only asks it to stop; the user closes again afterwards.
    if (!state_.stopRequested) {
        state_.stopRequested = true;
        event->ignore();
        return;
    }
    command(FrameCommand::CloseChildren);
    // A child window that is still open cancels the close.
    if (!mdiClient_->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

void FrameWindow::keyPressEvent(QKeyEvent* event) {
    // Escape requests a stop and is not passed on to QMainWindow.
    if (event->key() == Qt::Key_Escape) {
        state_.stopRequested = true;
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void FrameWindow::shutDown() {
    // Runs at most once, whether from closeEvent or from the destructor. The link, the socket and
    // the socket library are closed before the settings are written.
    if (shutDownDone_) {
        return;
    }
    shutDownDone_ = true;
    closeLink(state_.link);
    closeSocket(state_.link);
    stopWinsock(state_.link);
    writeSettings(state_.settings, state_.link, state_.gpibAddress);
}

}  // namespace kelvra
