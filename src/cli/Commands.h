#pragma once

#include "cli/ExitStatus.h"
#include "cli/Session.h"

namespace kelvra::cli {

// The commands, each on an identified instrument, each returning the program's exit status.
ExitStatus runIdn(Session& session);
ExitStatus runDrives(Session& session);
ExitStatus runLs(Session& session);
ExitStatus runGet(Session& session);
ExitStatus runPut(Session& session);
ExitStatus runCp(Session& session);
ExitStatus runMkdir(Session& session);
ExitStatus runRm(Session& session);
ExitStatus runMv(Session& session);

// Identifies the instrument, then runs the command the options name.
ExitStatus runCommand(Session& session);

}  // namespace kelvra::cli
