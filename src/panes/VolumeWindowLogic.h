#pragma once

#include <cstdint>
#include <string>

#include "panes/PaneView.h"
#include "shell/ProgramState.h"
#include "shell/UserInterface.h"

namespace kelvra {

// The mouse state both volume windows share: a press in one and the release in the other make
// one drag.
struct VolumeMouseState {
    bool leftButtonDown = false;  // from a left press until the next left release in a window
    bool dragActive = false;      // a drag holds gathered rows and waits for its drop
    bool dragStarting = false;    // the rows are being gathered; moves meanwhile are ignored
};

// What only the window itself can do for its logic.
class VolumeWindowPort {
  public:
    virtual ~VolumeWindowPort() = default;
    // Asks the frame's window area to make this window the active one; the activation comes
    // back through VolumeWindowLogic::activated.
    virtual void activateThisWindow() = 0;
    // Opens the command palette with its corner at the mouse.
    virtual void openCommandPaletteAtMouse() = 0;
    // Marks the whole window for erasing and painting.
    virtual void invalidateThisWindow() = 0;
    // Paints what is marked before returning.
    virtual void paintThisWindowNow() = 0;
};

// Whether a window input was dealt with, or goes on to the window's default handling.
enum class InputResult { Handled, Default };

// The current folder after opening a row of a volume window, or the same folder when the row
// opens nothing: a drive row ("[E:] ...") opens its root "E:\", the Path row the level above
// (a drive root's level above is the drive list, the empty folder), a folder row the folder of
// that name. A folder that would grow past `maxLength` characters is not opened.
std::string openedFolder(std::string_view folder, RowKind kind, std::string_view name,
                         std::size_t maxLength = kMaxPath);

// The behaviour of one volume window, bound to its side: clicks select, a double click opens,
// a right press brings the command palette, moving the held mouse drags the selection into the
// other window where it is pasted, keys scroll, Esc and Ctrl+Break ask a running operation to
// stop. Positions are window pixels; key flags are kClickShift and kClickCtrl.
class VolumeWindowLogic {
  public:
    VolumeWindowLogic(ProgramState& state, UserInterface& ui, Side side, VolumeMouseState& mouse,
                      PaneView& view, VolumeWindowPort& port);

    Side side() const { return side_; }
    bool isActive() const { return isActive_; }
    std::int32_t pressedRow() const { return pressedRow_; }

    InputResult leftPress(std::int32_t x, std::int32_t y, std::uint16_t keyFlags);
    InputResult doubleClick(std::int32_t x, std::int32_t y);
    InputResult rightPress(std::int32_t x, std::int32_t y, std::uint16_t keyFlags);
    InputResult mouseMove(std::int32_t x, std::int32_t y);
    InputResult leftRelease();
    // The mouse moved with the left button up although a press is still recorded: the button
    // was let go outside both windows. Before a drag began that ends the press, so that a later
    // move without the button cannot start a drag; a drag under way waits for its drop.
    void leftButtonIsUp();
    // Key codes as in PaneView.h: kKeyCancel is Ctrl+Break, the others scroll.
    InputResult keyDown(int key);
    // Typed characters: Esc (27) asks for a stop and still goes on to the default handling.
    InputResult character(int ch);
    // The show-drives command (32) forgets the current folder and lists the side's drives.
    InputResult command(int id);
    // This window became the active one (true) or another did (false).
    void activated(bool thisWindow);

  private:
    InputResult dragStart(std::int32_t x, std::int32_t y);
    InputResult dragOver();
    bool onText(const HitResult& hit) const;
    FileEntryList& list() { return view_.list(); }

    ProgramState& state_;
    UserInterface& ui_;
    Side side_;
    VolumeMouseState& mouse_;
    PaneView& view_;
    VolumeWindowPort& port_;

    bool isActive_ = false;
    std::int32_t pressX_ = 0;
    std::int32_t pressY_ = 0;
    std::int32_t pressedRow_ = -1;  // a drag starts only from a row the press left selected
};

inline constexpr int kShowDrivesCommand = 32;
inline constexpr int kCharEscape = 27;

}  // namespace kelvra
