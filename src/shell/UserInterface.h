#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/MessagePump.h"

namespace kelvra {

// Side codes: which volume window a list or an operation belongs to.
using Side = std::int16_t;
inline constexpr Side SidePc = 0;
inline constexpr Side SideVna = 1;

enum class CursorState { Idle, Busy, Drag };

// Message box kinds and icons, as the file operations pass them.
inline constexpr int kMessageKindOk = 1;
inline constexpr int kMessageKindOkCancel = 2;
inline constexpr int kIconQuestion = 40;      // "5questionicon"
inline constexpr int kIconQuestionBlue = 41;  // any other value: "6questblueicon"

// Values the file operations and the dialogs hand each other.
struct DialogState {
    bool dialogAccepted = false;      // the last modal dialog ended with OK
    std::string entryText;            // text-entry box in/out; second line of the progress box
    std::string messageText;          // message of a box; first line of the progress box
    std::uint32_t progressTotal = 0;  // items of the running operation
    bool progressCancel = false;      // set by the progress box's Cancel
    std::int32_t lastCommand = 0;     // the frame's last command id
};

// Longest texts of the dialog values (their buffers hold 256 bytes with the NUL).
inline constexpr std::size_t kDialogTextMax = 255;

// The core's one way of talking to the user. The desktop program implements it with Qt windows
// and dialogs, the command-line program on the terminal, the tests with a scripted double.
// It is also the message pump through which every wait keeps the windows alive.
class UserInterface : public MessagePump {
  public:
    // Modal message (kind 1) or confirmation (kind 2). Sets dialogs().dialogAccepted.
    // Returns 0 when shown and closed, -1 when it could not be shown.
    virtual int showMessageBox(std::string_view caption, std::string_view message, int kind,
                               int icon) = 0;
    // Modal text entry: starts from dialogs().entryText; on OK leaves the text there and sets
    // dialogAccepted. Returns 0 or -1 as above.
    virtual int askText(std::string_view caption, std::string_view prompt) = 0;

    // The progress box: the caller sets messageText and progressTotal before opening, puts each
    // item's text into entryText before a step, and tests progressCancel between items.
    virtual bool openProgressBox() = 0;
    virtual void stepProgressBox() = 0;
    // Returns true when a box was open.
    virtual bool closeProgressBox() = 0;
    virtual bool closeCommandPalette() = 0;

    // Cursor of both volume windows and the menu state that goes with it.
    virtual void showCursorState(CursorState state) = 0;
    // The Interface command's menu item (greyed only while the instrument is listed).
    virtual void enableInterfaceCommand(bool enabled) = 0;

    // The window of a side must be painted again from its list.
    virtual void invalidateWindow(Side side) = 0;
    virtual void setWindowTitle(Side side, std::string_view title) = 0;

    virtual DialogState& dialogs() = 0;
};

}  // namespace kelvra
