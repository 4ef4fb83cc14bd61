/*
 * Runs one command of the command-line program. It parses the arguments and answers --help or a
 * usage error at once. It refuses a command for which commandAsks holds when --yes is absent and
 * standard input is not a terminal. Otherwise it builds the state on the host's drive table,
 * configures the connection, attaches the link to a terminal interface and returns runCommand's
 * status as the exit code.
 */
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CliPaths.h"
#include "cli/Commands.h"
#include "cli/Connection.h"
#include "cli/Interrupt.h"
#include "cli/TerminalUserInterface.h"
#include "link/LinkLifecycle.h"
#include "platform/HostServices.h"

using namespace kelvra;
using namespace kelvra::cli;

// kelvra-cli [OPTIONS] COMMAND [ARGS]: the desktop program's file operations for scripts.
int main(int argc, char** argv) {
    // argv[0] is the program's own name, so only what follows it is parsed.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    CliOptions options;
    std::string error;
    switch (parseCommandLine(arguments, options, error)) {
        case ParseOutcome::Help:
            std::fputs(usageText().c_str(), stdout);
            return exitCode(ExitStatus::Done);
        case ParseOutcome::UsageError:
            std::fprintf(stderr, "kelvra-cli: %s\nTry 'kelvra-cli --help'.\n", error.c_str());
            return exitCode(ExitStatus::Usage);
        case ParseOutcome::Run:
            break;
    }
    // A question nobody can answer is refused before anything is touched.
    if (commandAsks(options.command) && !options.assumeYes && !inputIsTerminal()) {
        tell(
            "standard input is not a terminal, so the questions cannot be asked; add --yes to "
            "answer them with yes");
        return exitCode(ExitStatus::Usage);
    }

    ProgramState state(hostDriveTable());
    state.pcWindowTitle = computerName() + " Files";
    if (!configureConnection(options, modulePath(), state, error)) {
        tell(error);
        return exitCode(ExitStatus::Unreachable);
    }
    TerminalUserInterface ui(state, {options.assumeYes, !options.quiet && errorIsTerminal()});
    attachLink(state.link, nullptr, &ui, &state.stopRequested);
    watchForInterrupt();

    Session session{state, ui, options, stdout};
    ExitStatus status = runCommand(session);
    destroyLink(state.link);
    // Output is buffered, so a write error may first show here; it turns only a successful run
    // into SomeFailed, and an earlier failure status is kept.
    if (std::fflush(stdout) != 0 && status == ExitStatus::Done) {
        tell("could not write the output");
        status = ExitStatus::SomeFailed;
    }
    return exitCode(status);
}
