#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/InstrumentLink.h"

namespace kelvra::cli {

// The interface and address given on the command line.
struct ConnectionChoice {
    InterfaceKind kind = KindNone;
    std::string host;                   // TCP/IP and VXI-11: a host name or dotted IPv4 address
    std::optional<std::uint16_t> port;  // TCP/IP; none: the port of the settings file
    std::uint32_t usbVendorId = 0;
    std::uint32_t usbProductId = 0;
    std::string usbSerial;
    std::int16_t gpibAddress = 0;
    std::int16_t gpibBoard = 0;
};

enum class Command { Idn, Drives, Ls, Get, Put, Cp, Mkdir, Rm, Mv };

struct CliOptions {
    std::optional<ConnectionChoice> connection;   // none: the interface of the settings file
    std::optional<std::uint32_t> timeoutSeconds;  // none: each exchange's own time-out
    bool assumeYes = false;
    bool quiet = false;
    std::string filter;  // ls only; empty: every entry
    Command command = Command::Idn;
    // The command's arguments. Instrument paths are already in the instrument's form
    // (backslashes, upper-case drive letter); PC paths are as given.
    std::vector<std::string> arguments;
};

enum class ParseOutcome { Run, Help, UsageError };

// Reads `kelvra-cli [OPTIONS] COMMAND [ARGS]` (without the program name). Every check that the
// command line alone allows is made here, so that a malformed line is refused before anything
// is touched. On UsageError, `error` says what was wrong.
ParseOutcome parseCommandLine(std::span<const std::string_view> arguments, CliOptions& options,
                              std::string& error);

// Whether a command asks the user to confirm before it changes anything.
bool commandAsks(Command command);

// The text --help prints.
std::string usageText();

}  // namespace kelvra::cli
