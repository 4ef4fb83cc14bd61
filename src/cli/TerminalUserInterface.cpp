/*
 * Implements the core's dialogs on a terminal. OK/Cancel message boxes become y/N questions on
 * standard error, read from standard input; any other kind is a counted notice. A text entry takes
 * the answer prepared beforehand. The progress box redraws one line on standard error with a
 * carriage return. Whenever the core pumps events or pauses, Ctrl+C is turned into the stop flag
 * and the progress Cancel. Each message first erases a drawn bar line, so the two never share a
 * line.
 */
#include "cli/TerminalUserInterface.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cli/CliPaths.h"
#include "cli/Interrupt.h"
#include "cli/Printable.h"
#include "cli/ProgressLine.h"

namespace kelvra::cli {

namespace {

// Used when standard error reports no width, for instance when it is not a terminal.
constexpr std::size_t kDefaultColumns = 80;
// Pauses sleep in slices this long, so Ctrl+C is noticed within about 10 ms.
constexpr std::chrono::milliseconds kPauseSlice{10};

std::size_t terminalColumns() {
    winsize size{};
    // Asks standard error, where the bar is drawn, for its width. A zero width counts as unknown.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kDefaultColumns;
}

// Trims trailing newlines, carriage returns and spaces, and leading spaces. Only the five
// spellings listed mean yes, so "yEs" or an empty line is no.
bool isYes(std::string_view answer) {
    while (!answer.empty() &&
           (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' ')) {
        answer.remove_suffix(1);
    }
    while (!answer.empty() && answer.front() == ' ') {
        answer.remove_prefix(1);
    }
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

}  // namespace

bool inputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool errorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

TerminalUserInterface::TerminalUserInterface(ProgramState& state, Settings settings)
    : state_(state), settings_(settings) {}

int TerminalUserInterface::showMessageBox(std::string_view, std::string_view message, int kind,
                                          int) {
    // The answer goes into dialogAccepted, where the core reads it. A decline is remembered for
    // outcome.
    if (kind == kMessageKindOkCancel) {
        state_.dialogs.dialogAccepted = askYesNo(message);
        if (!state_.dialogs.dialogAccepted) {
            questionDeclined_ = true;
        }
        return 0;
    }
    // Any other kind is a notice: it is always accepted and counted, and outcome turns a count
    // above 0 into SomeFailed.
    eraseProgressLine();
    std::fprintf(stderr, "kelvra-cli: %s\n", printable(message).c_str());
    std::fflush(stderr);
    ++noticesShown_;
    state_.dialogs.dialogAccepted = true;
    return 0;
}

bool TerminalUserInterface::askYesNo(std::string_view question) {
    // The setting answers yes before any check, even without a terminal or after Ctrl+C.
    if (settings_.assumeYes) {
        return true;
    }
    // Asked only on a terminal: without one the command was refused before it started.
    if (!inputIsTerminal() || interruptRequested()) {
        return false;
    }
    eraseProgressLine();
    std::fprintf(stderr, "%s [y/N] ", printable(question).c_str());
    std::fflush(stderr);
    std::string answer;
    // Reads byte by byte up to the newline, which is not kept.
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin)) {
        answer.push_back(static_cast<char>(c));
    }
    // A read broken by the signal or ended input sets the error or EOF flag, even after some
    // characters have come. Clearing the flags lets later reads work, and the newline keeps the
    // next message off the prompt line.
    if (std::ferror(stdin) || std::feof(stdin)) {
        // Ctrl+C or the end of the input: the question is not answered yes.
        std::clearerr(stdin);
        std::fputc('\n', stderr);
        return false;
    }
    return isYes(answer);
}

int TerminalUserInterface::askText(std::string_view, std::string_view) {
    // Accepted only when an answer was prepared. It is used once, so a second entry in the same
    // operation is cancelled.
    state_.dialogs.dialogAccepted = textAnswer_.has_value();
    if (textAnswer_) {
        state_.dialogs.entryText = *textAnswer_;
        textAnswer_.reset();
    }
    return 0;
}

bool TerminalUserInterface::openProgressBox() {
    // A Ctrl+C that came before the box opened cancels it from the start.
    state_.dialogs.progressCancel = interruptRequested();
    progressOpen_ = true;
    progressDone_ = 0;
    if (settings_.progressBar) {
        // The box's first line ("COPYING From ..."), above the bar.
        std::fprintf(stderr, "%s\n", printable(state_.dialogs.messageText).c_str());
        std::fflush(stderr);
    }
    return true;
}

void TerminalUserInterface::stepProgressBox() {
    ++progressDone_;
    if (!settings_.progressBar) {
        return;
    }
    const std::string& entry = state_.dialogs.entryText;
    // entryText holds the current path. It is mapped to a host path only after
    // showPcPathsAsHost(true).
    const std::string path =
        printable(pcPathsAsHost_ ? pcToHost(state_.pcFiles.drives(), entry) : entry);
    // The last column stays free, so that the terminal does not wrap the line.
    const std::string line =
        progressLine(progressDone_, state_.dialogs.progressTotal, path, terminalColumns() - 1);
    // \r returns to the line's start, and ESC[K clears whatever a longer previous line left.
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
    progressDrawn_ = true;
}

bool TerminalUserInterface::closeProgressBox() {
    // Erased first so the next output starts on a clean line. The result tells whether a box was
    // open.
    eraseProgressLine();
    const bool wasOpen = progressOpen_;
    progressOpen_ = false;
    return wasOpen;
}

void TerminalUserInterface::eraseProgressLine() {
    // Only a drawn line is erased, so without a bar no escape codes are written.
    if (progressDrawn_) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        progressDrawn_ = false;
    }
}

void TerminalUserInterface::dispatchOneFrameEvent() {
    // Ctrl+C stays in force: every wait that starts afterwards ends at once, and every walk
    // stops before its next row.
    if (interruptRequested()) {
        state_.stopRequested = true;
        state_.dialogs.progressCancel = true;
    }
}

void TerminalUserInterface::drainDialogEvents() {
    if (interruptRequested()) {
        // Sets only the progress Cancel, not the stop flag.
        state_.dialogs.progressCancel = true;
    }
}

void TerminalUserInterface::pauseWithFrameEvents(std::uint16_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
        // Each slice lasts at most 10 ms and never runs past the end: 25 ms sleeps about 10, 10
        // and 5, checking Ctrl+C after each.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kPauseSlice, end - now));
        dispatchOneFrameEvent();
    }
}

}  // namespace kelvra::cli
