/*
 * Turns one volume window's mouse, key, command and activation events into selection changes,
 * folder navigation and drag-and-drop copies between the two sides. Presses are hit-tested through
 * the PaneView, and selection goes through the side's list. A double click rewrites the side's
 * current folder and refreshes that side. A drag lives in the VolumeMouseState that both windows
 * share. In the active window, mouseMove gathers the selection into the clipboard and sets
 * dragActive. In the other window, mouseMove activates that window, and leftRelease in the window
 * under the pointer pastes. Presses, double clicks and moves return Default while the program is
 * busy.
 */
#include "panes/VolumeWindowLogic.h"

#include "instrument/CopyPaste.h"
#include "instrument/InstrumentListing.h"
#include "shell/BusyState.h"
#include "shell/Sides.h"

namespace kelvra {

namespace {

// The pointer must move further than this from the press (in pixels) to start a drag.
constexpr std::int32_t kDragDistance = 8;

bool isSelectable(RowKind kind) {
    return kind == RowKind::Folder || kind == RowKind::File;
}

// Examples: "C:\data\logs" gives "C:\data"; "C:\data" cuts to "C:" and becomes "C:\"; "C:\" drops
// its backslash, has no other one, and gives the empty drive list.
std::string folderAbove(std::string_view folder) {
    if (!folder.empty() && folder.back() == '\\') {
        folder.remove_suffix(1);
    }
    const std::size_t cut = folder.rfind('\\');
    if (cut == std::string_view::npos) {
        return {};  // the level above a drive root is the drive list
    }
    std::string above(folder.substr(0, cut));
    if (!above.empty() && above.back() == ':') {
        above += '\\';  // a drive root keeps its backslash
    }
    return above;
}

}  // namespace

std::string openedFolder(std::string_view folder, RowKind kind, std::string_view name,
                         std::size_t maxLength) {
    switch (kind) {
        // For example, the row "[E:] label" opens "E:\"; a name shorter than two characters keeps
        // the folder as it is.
        case RowKind::Drive:
            // The row reads "[E:] label": the letter follows the opening bracket.
            if (name.size() < 2) {
                return std::string(folder);
            }
            return std::string{name[1], ':', '\\'};
        case RowKind::Path:
            return folderAbove(folder);
        case RowKind::Folder: {
            std::string opened(folder);
            if (!opened.empty() && opened.back() != '\\') {
                opened += '\\';
            }
            opened += name;
            // A joined path longer than maxLength is refused, and the folder stays where it was.
            return opened.size() > maxLength ? std::string(folder) : opened;
        }
        default:
            return std::string(folder);
    }
}

VolumeWindowLogic::VolumeWindowLogic(ProgramState& state, UserInterface& ui, Side side,
                                     VolumeMouseState& mouse, PaneView& view,
                                     VolumeWindowPort& port)
    : state_(state), ui_(ui), side_(side), mouse_(mouse), view_(view), port_(port) {
    // Clears the shared gathering flag on construction, so mouseMove is not blocked from the
    // start.
    mouse_.dragStarting = false;
}

bool VolumeWindowLogic::onText(const HitResult& hit) const {
    // A press counts as on a name only when its column lies inside the row's displayed width.
    return hit.column < view_.list().displayWidth(hit.row);
}

InputResult VolumeWindowLogic::leftPress(std::int32_t x, std::int32_t y, std::uint16_t keyFlags) {
    if (state_.busy) {
        return InputResult::Default;
    }
    mouse_.leftButtonDown = true;
    pressX_ = x;
    pressY_ = y;
    const HitResult hit = view_.hitTest(x, y);
    if (!isSelectable(hit.kind)) {
        pressedRow_ = -1;
        // A press on a non-selectable row is Handled only if it closed an open command palette.
        return ui_.closeCommandPalette() ? InputResult::Handled : InputResult::Default;
    }
    if (onText(hit)) {
        // When clickRow refuses the row, pressedRow_ stays -1, so no drag can start from this
        // press.
        pressedRow_ = list().clickRow(hit.row, keyFlags) ? hit.row : -1;
    } else {
        // A press beside the names clears the window's selection.
        list().setAllSelected(false);
        pressedRow_ = -1;
    }
    port_.invalidateThisWindow();
    if (pressedRow_ == -1) {
        ui_.closeCommandPalette();
    }
    return InputResult::Handled;
}

InputResult VolumeWindowLogic::doubleClick(std::int32_t x, std::int32_t y) {
    if (state_.busy) {
        return InputResult::Default;
    }
    const HitResult hit = view_.hitTest(x, y);
    // Only drive, Path and folder rows open something; file rows and empty space do nothing here.
    if (hit.kind != RowKind::Drive && hit.kind != RowKind::Path && hit.kind != RowKind::Folder) {
        return InputResult::Default;
    }
    std::string& folder = currentFolderOf(state_, side_);
    folder = openedFolder(folder, hit.kind, list().nameAt(hit.row));
    refreshSide(state_, ui_, side_);
    return InputResult::Handled;
}

InputResult VolumeWindowLogic::rightPress(std::int32_t x, std::int32_t y, std::uint16_t keyFlags) {
    if (state_.busy) {
        return InputResult::Default;
    }
    // The first right press in the other window only brings it forward.
    if (!isActive_) {
        // The first right press in the other window only brings it forward.
        port_.activateThisWindow();
        ui_.closeCommandPalette();
        return InputResult::Handled;
    }
    if (ui_.closeCommandPalette()) {
        return InputResult::Handled;
    }
    pressX_ = x;
    pressY_ = y;
    const HitResult hit = view_.hitTest(x, y);
    if (isSelectable(hit.kind)) {
        if (onText(hit)) {
            pressedRow_ = list().clickRow(hit.row, keyFlags) ? hit.row : -1;
        }
        port_.invalidateThisWindow();
        port_.paintThisWindowNow();
    }
    // The palette opens even when the press hit no selectable row.
    port_.openCommandPaletteAtMouse();
    return InputResult::Handled;
}

InputResult VolumeWindowLogic::mouseMove(std::int32_t x, std::int32_t y) {
    // Moves are ignored while a gathering is under way, because copySelection can take long.
    if (state_.busy || mouse_.dragStarting) {
        return InputResult::Default;
    }
    return isActive_ ? dragStart(x, y) : dragOver();
}

InputResult VolumeWindowLogic::dragStart(std::int32_t x, std::int32_t y) {
    // The differences are widened to 64 bits so that squaring them cannot overflow. Examples: dx 6
    // and dy 6 give 72 > 64 and start a drag; dx 8 and dy 0 give 64 and do not.
    const std::int64_t dx = x - pressX_;
    const std::int64_t dy = y - pressY_;
    if (mouse_.dragActive || !mouse_.leftButtonDown || pressedRow_ == -1 ||
        dx * dx + dy * dy <= std::int64_t{kDragDistance} * kDragDistance) {
        return InputResult::Default;
    }
    // Copying counts through folder trees and may wait on the instrument; moves that arrive
    // meanwhile must not start a second gathering.
    mouse_.dragStarting = true;
    copySelection(state_, ui_);
    list().setAllSelected(false);
    // If gathering copied nothing, no drag begins, but the selection is still cleared.
    if (state_.clipboardCount > 0) {
        mouse_.dragActive = true;
        setDragCursor(ui_);
        mouse_.dragStarting = false;
        return InputResult::Handled;
    }
    mouse_.dragStarting = false;
    return InputResult::Default;
}

InputResult VolumeWindowLogic::dragOver() {
    if (mouse_.leftButtonDown && mouse_.dragActive && state_.clipboardCount > 0) {
        // The window under the pointer becomes the drop target.
        port_.activateThisWindow();
    }
    return InputResult::Handled;
}

InputResult VolumeWindowLogic::leftRelease() {
    // A release without an active drag only resets both flags.
    if (!mouse_.leftButtonDown || !mouse_.dragActive) {
        mouse_.leftButtonDown = false;
        mouse_.dragActive = false;
        return InputResult::Default;
    }
    mouse_.leftButtonDown = false;
    mouse_.dragActive = false;
    // The drag is refused when the pointer comes back to the side it started from.
    if (state_.clipboardSide == side_) {
        // The gathered rows stay for a later Paste.
        ui_.showMessageBox(state_.pcWindowTitle, "Drag and Drop to the same Folder not allowed!",
                           kMessageKindOk, kIconQuestion);
        setIdleCursor(state_, ui_);
        return InputResult::Handled;
    }
    pasteClipboard(state_, ui_);
    // Clearing the count after pasting means the dragged rows cannot be pasted a second time.
    state_.clipboardCount = 0;
    setIdleCursor(state_, ui_);
    return InputResult::Handled;
}

void VolumeWindowLogic::leftButtonIsUp() {
    // During a drag, leftButtonDown stays set so that the release in the target window can still
    // finish the drop.
    if (!mouse_.dragActive) {
        mouse_.leftButtonDown = false;
    }
}

InputResult VolumeWindowLogic::keyDown(int key) {
    if (key == kKeyCancel) {
        state_.stopRequested = true;
    } else {
        // Every other key scrolls the view.
        view_.scrollByKey(key);
    }
    return InputResult::Handled;
}

InputResult VolumeWindowLogic::character(int ch) {
    if (ch == kCharEscape) {
        state_.stopRequested = true;
    }
    // Returns Default so that Esc also reaches the frame.
    return InputResult::Default;
}

InputResult VolumeWindowLogic::command(int id) {
    if (id != kShowDrivesCommand) {
        return InputResult::Default;
    }
    // An empty current folder is what the listing reads as the drive list.
    currentFolderOf(state_, side_).clear();
    refreshSide(state_, ui_, side_);
    return InputResult::Handled;
}

void VolumeWindowLogic::activated(bool thisWindow) {
    isActive_ = thisWindow;
    // Marks the list inactive in the window that lost activation, so its rows are drawn in the
    // inactive style.
    list().setInactive(!thisWindow);
    if (thisWindow) {
        // File operations act on the active window's side.
        state_.activeSide = side_;
    }
    port_.invalidateThisWindow();
}

}  // namespace kelvra
