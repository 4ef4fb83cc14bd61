#include "panes/VolumeWindow.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>

#include "shell/ShellPictures.h"
#include "shell/Sides.h"

namespace kelvra {

namespace {

std::uint16_t keyFlagsOf(Qt::KeyboardModifiers modifiers) {
    std::uint16_t flags = 0;
    if (modifiers & Qt::ShiftModifier) {
        flags |= kClickShift;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= kClickCtrl;
    }
    return flags;
}

// The key code of a Qt key the panes act on; 0 for the others.
int keyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    switch (qtKey) {
        case Qt::Key_PageUp:
            return kKeyPageUp;
        case Qt::Key_PageDown:
            return kKeyPageDown;
        case Qt::Key_End:
            return kKeyEnd;
        case Qt::Key_Home:
            return kKeyHome;
        case Qt::Key_Left:
            return kKeyLeft;
        case Qt::Key_Up:
            return kKeyUp;
        case Qt::Key_Right:
            return kKeyRight;
        case Qt::Key_Down:
            return kKeyDown;
        case Qt::Key_Cancel:
            return kKeyCancel;
        case Qt::Key_Pause:
            // Ctrl+Pause is Ctrl+Break.
            return (modifiers & Qt::ControlModifier) ? kKeyCancel : 0;
        default:
            return 0;
    }
}

}  // namespace

VolumeWindow::VolumeWindow(ProgramState& state, UserInterface& ui, Side side,
                           VolumeMouseState& mouse, PaneMetrics metrics, PaletteOpener openPalette,
                           QWidget* parent)
    // A caption and a sizing border, and no system menu.
    : QMdiSubWindow(parent, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      pane_(new PaneWidget(listOf(state, side), metrics, this)),
      logic_(state, ui, side, mouse, pane_->view(), *this),
      openPalette_(std::move(openPalette)) {
    setObjectName(side == SideVna ? QStringLiteral("VNA Volume") : QStringLiteral("PC Volume"));
    const std::string& title = windowTitleOf(state, side);
    setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    setWindowIcon(QIcon(iconPicture(side == SideVna ? "2vnaicon" : "3pcicon")));
    setWidget(pane_);
    // Clicks do not move the focus by themselves (the window area would activate this window
    // on any button); the mouse handling activates it where it should.
    setFocusPolicy(Qt::TabFocus);
    pane_->canvas()->installEventFilter(this);
    activation_ = connect(this, &QMdiSubWindow::windowStateChanged, this,
                          [this](Qt::WindowStates before, Qt::WindowStates now) {
                              if ((before ^ now) & Qt::WindowActive) {
                                  logic_.activated(now.testFlag(Qt::WindowActive));
                              }
                          });
}

VolumeWindow::~VolumeWindow() {
    // The window area may still report on this window while its base class goes away.
    disconnect(activation_);
    pane_->canvas()->removeEventFilter(this);
}

bool VolumeWindow::command(int id) {
    return logic_.command(id) == InputResult::Handled;
}

QPoint VolumeWindow::canvasPos(QPoint screenPos) const {
    return pane_->canvas()->mapFromGlobal(screenPos);
}

VolumeWindow* volumeWindowAt(QPoint screenPos) {
    QWidget* hit = QApplication::widgetAt(screenPos);
    for (QWidget* w = hit; w != nullptr; w = w->parentWidget()) {
        if (auto* window = qobject_cast<VolumeWindow*>(w)) {
            // Only the rows count; the caption and the scroll bars are not the window's client.
            return hit == window->pane().canvas() ? window : nullptr;
        }
    }
    return nullptr;
}

bool VolumeWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != pane_->canvas()) {
        return QMdiSubWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return mouseInput(static_cast<QMouseEvent&>(*event));
        case QEvent::KeyPress: {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            return keyInput(key.key(), key.modifiers());
        }
        default:
            return false;
    }
}

bool VolumeWindow::mouseInput(QMouseEvent& event) {
    const QPoint screenPos = event.globalPosition().toPoint();
    const QPoint pos = event.position().toPoint();
    const std::uint16_t flags = keyFlagsOf(event.modifiers());
    switch (event.type()) {
        case QEvent::MouseButtonPress:
            if (event.button() == Qt::LeftButton) {
                lastPressScreenPos_ = screenPos;
                if (!logic_.isActive()) {
                    activateThisWindow();  // a left press brings the window forward first
                }
                return logic_.leftPress(pos.x(), pos.y(), flags) == InputResult::Handled;
            }
            if (event.button() == Qt::RightButton) {
                lastPressScreenPos_ = screenPos;
                return logic_.rightPress(pos.x(), pos.y(), flags) == InputResult::Handled;
            }
            return false;
        case QEvent::MouseButtonDblClick:
            if (event.button() != Qt::LeftButton) {
                return false;
            }
            if (!logic_.isActive()) {
                activateThisWindow();
            }
            return logic_.doubleClick(pos.x(), pos.y()) == InputResult::Handled;
        case QEvent::MouseMove:
            if (!event.buttons().testFlag(Qt::LeftButton)) {
                logic_.leftButtonIsUp();
            }
            // The press keeps sending the moves here; they belong to the window under them.
            if (VolumeWindow* target = volumeWindowAt(screenPos)) {
                const QPoint at = target->canvasPos(screenPos);
                target->logic_.mouseMove(at.x(), at.y());
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (event.button() != Qt::LeftButton) {
                return false;
            }
            // A release outside both windows changes nothing: a drag waits for the next one.
            if (VolumeWindow* target = volumeWindowAt(screenPos)) {
                target->logic_.leftRelease();
            }
            return true;
        default:
            return false;
    }
}

bool VolumeWindow::keyInput(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (qtKey == Qt::Key_Escape) {
        // Esc asks for a stop and goes on to the frame as well.
        logic_.character(kCharEscape);
        return false;
    }
    const int key = keyCodeOf(qtKey, modifiers);
    if (key == 0) {
        return false;
    }
    logic_.keyDown(key);
    return true;
}

void VolumeWindow::activateThisWindow() {
    if (QMdiArea* area = mdiArea()) {
        area->setActiveSubWindow(this);
    }
}

void VolumeWindow::openCommandPaletteAtMouse() {
    if (openPalette_) {
        openPalette_(lastPressScreenPos_);
    }
}

void VolumeWindow::invalidateThisWindow() {
    pane_->canvas()->update();
}

void VolumeWindow::paintThisWindowNow() {
    pane_->canvas()->repaint();
}

}  // namespace kelvra
