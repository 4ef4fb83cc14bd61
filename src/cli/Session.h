#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/CliOptions.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalUserInterface.h"
#include "shell/ProgramState.h"

namespace kelvra::cli {

// What every command works with: the program state (whose PC drive C: is the host's root), the
// terminal as its user interface, the parsed command line, and where listings are printed.
struct Session {
    ProgramState& state;
    TerminalUserInterface& ui;
    const CliOptions& options;
    std::FILE* out;
};

// Prints a message of this program on standard error.
void tell(std::string_view message);

// Identifies the instrument once, as every command needs it first (its family decides how its
// folders are listed). Done, or Unreachable after telling why.
ExitStatus identify(Session& session);

// Whether a folder exists on the instrument ("EXISTD?"); a drive root is taken as it is.
bool instrumentFolderExists(Session& session, const std::string& folder);

// How an operation that ran ended: Done, or SomeFailed when it showed a failure notice, a
// question was declined, Ctrl+C stopped it, or `missing` named rows were not found.
ExitStatus outcome(const Session& session, int missing = 0);

}  // namespace kelvra::cli
