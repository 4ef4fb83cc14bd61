#pragma once

#include <string>
#include <string_view>

#include "cli/CliOptions.h"
#include "shell/ProgramState.h"

namespace kelvra::cli {

// Where the desktop program lies beside this one: the same folder, the name "kelvra". Its
// settings file is the one this program reads.
std::string desktopProgramBeside(std::string_view ownPath);

// Puts the interface and addresses into the link and the GPIB address: first those stored in
// the desktop program's settings file (its interface as it stands), then those of the command
// line over them, then the --timeout. The settings file is only read, never written. A host name
// is resolved to the IPv4 address the link connects to; false with `error` when it cannot be.
bool configureConnection(const CliOptions& options, std::string_view ownPath, ProgramState& state,
                         std::string& error);

// "TCP/IP at 127.0.0.1:5000" and the like, for messages.
std::string describeConnection(const ProgramState& state);

}  // namespace kelvra::cli
