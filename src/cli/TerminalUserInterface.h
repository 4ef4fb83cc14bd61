#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ProgramState.h"
#include "shell/UserInterface.h"

namespace kelvra::cli {

// The core's user interface on a terminal. Questions are asked on standard error and answered
// on standard input, or all answered yes; notices (the program's own messages) go to standard
// error; the progress box is a one-line bar with the current path. There are no windows, so
// cursors, titles and repaints are nothing here. Its pump turns Ctrl+C into the stop request
// and the progress box's Cancel.
class TerminalUserInterface final : public UserInterface {
  public:
    struct Settings {
        bool assumeYes = false;    // every question is answered yes without asking
        bool progressBar = false;  // draw the progress bar (standard error is a terminal)
    };

    TerminalUserInterface(ProgramState& state, Settings settings);

    // What the next text entry answers (the name the command line gave); without one the entry
    // is cancelled.
    void prepareTextAnswer(std::string text) { textAnswer_ = std::move(text); }
    // The paths the progress bar shows are PC paths, shown as the host paths they stand for.
    void showPcPathsAsHost(bool pcPaths) { pcPathsAsHost_ = pcPaths; }

    int noticesShown() const { return noticesShown_; }
    bool questionDeclined() const { return questionDeclined_; }

    int showMessageBox(std::string_view caption, std::string_view message, int kind,
                       int icon) override;
    int askText(std::string_view caption, std::string_view prompt) override;
    bool openProgressBox() override;
    void stepProgressBox() override;
    bool closeProgressBox() override;
    bool closeCommandPalette() override { return false; }
    void showCursorState(CursorState) override {}
    void enableInterfaceCommand(bool) override {}
    void invalidateWindow(Side) override {}
    void setWindowTitle(Side, std::string_view) override {}
    DialogState& dialogs() override { return state_.dialogs; }

    void dispatchOneFrameEvent() override;
    void drainDialogEvents() override;
    void pauseWithFrameEvents(std::uint16_t ms) override;

  private:
    bool askYesNo(std::string_view question);
    void eraseProgressLine();

    ProgramState& state_;
    Settings settings_;
    std::optional<std::string> textAnswer_;
    bool pcPathsAsHost_ = false;
    int noticesShown_ = 0;
    bool questionDeclined_ = false;
    bool progressOpen_ = false;
    bool progressDrawn_ = false;
    std::uint32_t progressDone_ = 0;
};

// Whether standard input, or standard error, is a terminal.
bool inputIsTerminal();
bool errorIsTerminal();

}  // namespace kelvra::cli
