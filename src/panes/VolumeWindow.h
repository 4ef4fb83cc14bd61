#pragma once

#include <QMdiSubWindow>
#include <QPoint>
#include <functional>

#include "panes/PaneWidget.h"
#include "panes/VolumeWindowLogic.h"

class QMouseEvent;

namespace kelvra {

// One volume window of the frame's window area, bound to its side: the PC window ("PC Volume")
// or the VNA window ("VNA Volume"). It shows its side's list in a pane and feeds the pane's
// mouse and key input to the window logic.
//
// Both windows take one drag as the user sees it: moves and the release while a button is held
// reach the window under the pointer, not the one the press began in, so a drag leaves its
// window and ends in the other.
class VolumeWindow : public QMdiSubWindow, private VolumeWindowPort {
    Q_OBJECT
  public:
    // Opens the command palette with its corner at a screen position.
    using PaletteOpener = std::function<void(QPoint screenPos)>;

    VolumeWindow(ProgramState& state, UserInterface& ui, Side side, VolumeMouseState& mouse,
                 PaneMetrics metrics, PaletteOpener openPalette, QWidget* parent = nullptr);
    ~VolumeWindow() override;

    Side side() const { return logic_.side(); }
    PaneWidget& pane() { return *pane_; }
    VolumeWindowLogic& logic() { return logic_; }

    // A command sent to the window; true when it took it (the show-drives command 32).
    bool command(int id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void activateThisWindow() override;
    void openCommandPaletteAtMouse() override;
    void invalidateThisWindow() override;
    void paintThisWindowNow() override;

    bool mouseInput(QMouseEvent& event);
    bool keyInput(int qtKey, Qt::KeyboardModifiers modifiers);
    QPoint canvasPos(QPoint screenPos) const;

    PaneWidget* pane_;
    VolumeWindowLogic logic_;
    PaletteOpener openPalette_;
    QPoint lastPressScreenPos_;
    QMetaObject::Connection activation_;
};

// The volume window whose rows are under a screen position, if any.
VolumeWindow* volumeWindowAt(QPoint screenPos);

}  // namespace kelvra
