#pragma once

namespace kelvra::cli {

// What the program's exit status tells a script.
enum class ExitStatus : int {
    Done = 0,         // everything asked for was done
    SomeFailed = 1,   // some rows failed, or the operation was refused, declined or stopped
    Usage = 2,        // the command line was malformed
    Unreachable = 3,  // the instrument could not be reached or did not identify itself
};

inline int exitCode(ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace kelvra::cli
