/*
 * Runs the chosen command. The instrument is identified first, any status other than Done from
 * that step ends the run, and otherwise control passes to the handler for the command in the
 * options.
 */
#include "cli/Commands.h"

namespace kelvra::cli {

ExitStatus runCommand(Session& session) {
    if (const ExitStatus identified = identify(session); identified != ExitStatus::Done) {
        return identified;
    }
    switch (session.options.command) {
        case Command::Idn:
            return runIdn(session);
        case Command::Drives:
            return runDrives(session);
        case Command::Ls:
            return runLs(session);
        case Command::Get:
            return runGet(session);
        case Command::Put:
            return runPut(session);
        case Command::Cp:
            return runCp(session);
        case Command::Mkdir:
            return runMkdir(session);
        case Command::Rm:
            return runRm(session);
        case Command::Mv:
            return runMv(session);
    }
    // Reached only for a Command value that matches no case above.
    return ExitStatus::Usage;
}

}  // namespace kelvra::cli
