#pragma once

#include <QPoint>
#include <QPointer>
#include <functional>
#include <string>
#include <string_view>

#include "shell/UserInterface.h"

class QWidget;

namespace kelvra {

class CommandPalette;
class ProgressBox;

// The generated dialogs and the about box on Qt, all owned by the frame window whatever the
// caller: the modal message, confirmation and text-entry boxes, and the modeless command palette
// and progress box, of which at most one each is open. Results go to the DialogState.
class QtDialogs {
  public:
    QtDialogs(QWidget* frame, DialogState& state, std::string frameTitle);
    QtDialogs(const QtDialogs&) = delete;
    QtDialogs& operator=(const QtDialogs&) = delete;
    ~QtDialogs();

    // Kind 1: OK; kind 2: OK and Cancel. `dialogAccepted` is 1 for OK, 0 for Cancel or Esc.
    // Returns 0.
    int showMessageBox(std::string_view caption, std::string_view message, int kind, int icon);

    // Starts from `entryText`. OK keeps at most 62 characters in `entryText`, a blank text as
    // empty, and accepts it unless it is empty while the last command was 16 (Create Folder).
    // Returns 0.
    int askText(std::string_view caption, std::string_view prompt);

    // The about box, captioned with the frame's title. Returns 1 (it ends only with OK).
    int runAboutBox();

    // Opens the palette with its corner at `mouse` (screen pixels); a palette already open is
    // closed first. A chosen command closes the palette and then goes to the command sink.
    bool openCommandPalette(QPoint mouse);
    bool closeCommandPalette();
    void setCommandSink(std::function<void(int)> sink) { commandSink_ = std::move(sink); }

    // The caller sets `messageText` and `progressTotal` first; a box already open is closed.
    bool openProgressBox();
    // Shows `messageText` and `entryText` and moves the bar on by one item.
    void stepProgressBox();
    bool closeProgressBox();

    // The open modeless dialogs, nullptr when closed.
    QWidget* commandPalette() const;
    QWidget* progressBox() const;
    ProgressBox* progressBoxWindow() const;

    QWidget* frame() const { return frame_; }
    const std::string& frameTitle() const { return frameTitle_; }

  private:
    QWidget* frame_;
    DialogState& state_;
    std::string frameTitle_;
    std::function<void(int)> commandSink_;
    QPointer<CommandPalette> palette_;
    QPointer<ProgressBox> progressBox_;
};

}  // namespace kelvra
