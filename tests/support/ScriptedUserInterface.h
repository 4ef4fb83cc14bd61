#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/UserInterface.h"

namespace kelvra::test {

// The user, played from a script: questions are answered from queues, and every message,
// progress step, cursor change and repaint request is recorded for the test to look at.
class ScriptedUserInterface : public UserInterface {
  public:
    struct Message {
        std::string caption;
        std::string text;
        int kind = 0;
        int icon = 0;
    };
    struct Step {
        std::string messageText;
        std::string entryText;
    };

    explicit ScriptedUserInterface(DialogState& dialogs) : dialogs_(dialogs) {}

    // Answers, in order. An unscripted confirmation is answered with OK; an unscripted text
    // entry with Cancel.
    std::deque<bool> confirmations;
    std::deque<std::optional<std::string>> textAnswers;

    // Cancel pressed in the progress box once this many steps have been shown (0: never).
    std::uint32_t cancelAfterSteps = 0;
    // Called on every dispatched frame event (every round of a link wait) and every drain of the
    // dialog events, with the running count; tests use them to press Esc or move the clock.
    std::function<void(std::uint64_t)> onFrameEvent;
    std::function<void(std::uint64_t)> onDialogEvents;

    // What happened.
    std::vector<Message> messages;
    std::vector<std::string> prompts;
    std::vector<Step> steps;
    std::vector<CursorState> cursors;
    std::vector<Side> invalidated;
    std::vector<std::pair<Side, std::string>> titles;
    std::vector<bool> interfaceCommandStates;
    int progressBoxesOpened = 0;
    bool progressBoxOpen = false;
    std::uint64_t frameEvents = 0;
    std::uint64_t dialogDrains = 0;
    std::uint64_t pausedMs = 0;

    int showMessageBox(std::string_view caption, std::string_view message, int kind,
                       int icon) override {
        messages.push_back(Message{std::string(caption), std::string(message), kind, icon});
        bool accepted = true;
        if (kind == kMessageKindOkCancel && !confirmations.empty()) {
            accepted = confirmations.front();
            confirmations.pop_front();
        }
        dialogs_.dialogAccepted = accepted;
        return 0;
    }

    int askText(std::string_view caption, std::string_view prompt) override {
        prompts.push_back(std::string(caption) + "|" + std::string(prompt));
        std::optional<std::string> answer;
        if (!textAnswers.empty()) {
            answer = textAnswers.front();
            textAnswers.pop_front();
        }
        if (answer) {
            dialogs_.entryText = *answer;
            dialogs_.dialogAccepted = true;
        } else {
            dialogs_.dialogAccepted = false;
        }
        return 0;
    }

    bool openProgressBox() override {
        ++progressBoxesOpened;
        progressBoxOpen = true;
        dialogs_.progressCancel = false;
        return true;
    }

    void stepProgressBox() override {
        steps.push_back(Step{dialogs_.messageText, dialogs_.entryText});
        if (cancelAfterSteps != 0 && steps.size() >= cancelAfterSteps) {
            dialogs_.progressCancel = true;
        }
    }

    bool closeProgressBox() override {
        const bool wasOpen = progressBoxOpen;
        progressBoxOpen = false;
        return wasOpen;
    }

    bool closeCommandPalette() override { return false; }

    void showCursorState(CursorState state) override { cursors.push_back(state); }
    void enableInterfaceCommand(bool enabled) override {
        interfaceCommandStates.push_back(enabled);
    }
    void invalidateWindow(Side side) override { invalidated.push_back(side); }
    void setWindowTitle(Side side, std::string_view title) override {
        titles.emplace_back(side, std::string(title));
    }
    DialogState& dialogs() override { return dialogs_; }

    void dispatchOneFrameEvent() override {
        ++frameEvents;
        if (onFrameEvent) {
            onFrameEvent(frameEvents);
        }
    }
    void drainDialogEvents() override {
        ++dialogDrains;
        if (onDialogEvents) {
            onDialogEvents(dialogDrains);
        }
    }
    void pauseWithFrameEvents(std::uint16_t ms) override { pausedMs += ms; }

    // The texts of all messages shown, in order.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const Message& m : messages) {
            texts.push_back(m.text);
        }
        return texts;
    }

  private:
    DialogState& dialogs_;
};

}  // namespace kelvra::test
