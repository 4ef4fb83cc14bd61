#pragma once

#include <string>
#include <vector>

namespace kelvra::test {

// One run of kelvra-cli as a separate process.
struct CliLaunch {
    std::vector<std::string> arguments;
    std::string program;        // empty: the kelvra-cli of this build
    std::string workingFolder;  // empty: the test's own
    // Standard input is a terminal (a pseudo-terminal) on which `typed` has been typed;
    // otherwise it is /dev/null.
    bool inputTerminal = false;
    std::string typed;
    // Standard error goes to that terminal too (it is a pipe otherwise).
    bool errorTerminal = false;
};

struct CliRun {
    int exitCode = -1;     // -1 when the process did not exit normally
    std::string out;       // standard output
    std::string err;       // standard error, when it was a pipe
    std::string terminal;  // what the terminal showed: echoed typing and, with errorTerminal,
                           // standard error
    bool finished = true;  // false when it had to be killed after running far too long
};

CliRun runCli(const CliLaunch& launch);

// The common case: no terminal at all.
inline CliRun runCli(std::vector<std::string> arguments) {
    CliLaunch launch;
    launch.arguments = std::move(arguments);
    return runCli(launch);
}

}  // namespace kelvra::test
