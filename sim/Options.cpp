/*
 * Turns the command line into a SimConfig. parseOptions walks the arguments once and sets only the
 * fields that the options name, so every other field keeps whatever config held before, such as
 * the values from commandLineDefaults. Flags stand alone, and every other option takes the next
 * argument as its value. The first bad argument stops parsing with Error and a message, and --help
 * or -h returns Help as soon as it is reached.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>

namespace kelvra::sim {

namespace {

template <typename Number>
bool readNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// Expects LETTER=FOLDER with a folder of at least one character. The letter is upper-cased, so
// "c=/srv/data" serves /srv/data as C:.
bool readDrive(std::string_view text, DriveSpec& drive) {
    if (text.size() < 3 || text[1] != '=') {
        return false;
    }
    const char letter = text[0];
    if (letter >= 'a' && letter <= 'z') {
        drive.letter = static_cast<char>(letter - 'a' + 'A');
    } else if (letter >= 'A' && letter <= 'Z') {
        drive.letter = letter;
    } else {
        return false;
    }
    drive.folder = std::string(text.substr(2));
    return true;
}

}  // namespace

// Sets the port to 5000 on top of SimConfig's own defaults.
SimConfig commandLineDefaults() {
    SimConfig config;
    config.port = 5000;
    return config;
}

std::string usageText() {
    return "Usage: vnasim [options]\n"
           "Simulates the analyzer and its file system on a raw TCP socket.\n"
           "\n"
           "  --listen ADDR              address to listen on (default 127.0.0.1)\n"
           "  --port N                   port (default 5000; 0 takes a free port)\n"
           "  --model TEXT               model in the identification (default KT7200);\n"
           "                             KT731... is family 2, KT735... family 3\n"
           "  --serial TEXT              serial number in the identification\n"
           "  --help-lang-long           answer HELP LANG at length (family 3 for other models)\n"
           "  --drive LETTER=FOLDER      serve a host folder as a drive (repeatable)\n"
           "  --sample                   serve C: from a temporary folder of sample files\n"
           "  --vxi11                    also serve over VXI-11, with a portmapper on port 111\n"
           "                             of the listening address (needs root)\n"
           "  --gpib ADDR                also serve the instrument at GPIB address ADDR (1-30)\n"
           "                             to the simulated GPIB driver\n"
           "  --gpib-socket PATH         where the GPIB bus is served (default: the variable\n"
           "                             VNASIM_GPIB_SOCKET, else vnasim-gpib.sock in\n"
           "                             $XDG_RUNTIME_DIR, else /tmp/vnasim-gpib-UID.sock)\n"
           "\n"
           "Faults:\n"
           "  --close-after-bytes N      close each connection after N reply bytes\n"
           "  --stall-ms N               wait N ms before every reply\n"
           "  --bytes-per-second N       send replies at most N bytes per second\n"
           "  --garbage-command NAME     answer the command NAME (e.g. *IDN?) with garbage\n"
           "  --fail-command NAME        let every command NAME fail as an execution error\n"
           "                             (both repeatable)\n"
           "\n"
           "Without --drive and --sample, C: is a fresh temporary folder. Once listening,\n"
           "vnasim prints \"listening on ADDR:PORT\" and serves until interrupted.\n";
}

OptionsResult parseOptions(std::span<const std::string_view> arguments, SimConfig& config,
                           std::string& message) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (option == "--help" || option == "-h") {
            return OptionsResult::Help;
        }
        if (option == "--help-lang-long") {
            config.helpLangLong = true;
            continue;
        }
        if (option == "--sample") {
            config.sample = true;
            continue;
        }
        if (option == "--vxi11") {
            config.vxi11 = true;
            continue;
        }
        // Every option that takes a value. An argument that is neither in this list nor a flag is
        // an unknown option if it starts with "-", and an unexpected argument otherwise.
        static constexpr std::string_view kValued[] = {"--listen",
                                                       "--port",
                                                       "--model",
                                                       "--serial",
                                                       "--drive",
                                                       "--close-after-bytes",
                                                       "--stall-ms",
                                                       "--bytes-per-second",
                                                       "--garbage-command",
                                                       "--fail-command",
                                                       "--gpib",
                                                       "--gpib-socket"};
        if (std::find(std::begin(kValued), std::end(kValued), option) == std::end(kValued)) {
            message = option.starts_with("-") ? "unknown option: " + std::string(option)
                                              : "unexpected argument: " + std::string(option);
            return OptionsResult::Error;
        }
        if (i + 1 >= arguments.size()) {
            message = std::string(option) + " needs a value";
            return OptionsResult::Error;
        }
        // The value is taken as it stands, even if it starts with "-": "--model --port" sets the
        // model to "--port".
        const std::string_view text = arguments[++i];
        bool good = true;
        if (option == "--listen") {
            config.listenAddress = text;
        } else if (option == "--port") {
            good = readNumber(text, config.port);
        } else if (option == "--model") {
            config.model = text;
        } else if (option == "--serial") {
            config.serial = text;
        } else if (option == "--drive") {
            DriveSpec drive;
            good = readDrive(text, drive);
            // Each --drive adds one drive, in command-line order.
            config.drives.push_back(std::move(drive));
        } else if (option == "--close-after-bytes") {
            std::uint64_t bytes = 0;
            good = readNumber(text, bytes);
            config.faults.closeAfterReplyBytes = bytes;
        } else if (option == "--stall-ms") {
            good = readNumber(text, config.faults.stallMs);
        } else if (option == "--bytes-per-second") {
            // A rate of zero is refused.
            good =
                readNumber(text, config.faults.bytesPerSecond) && config.faults.bytesPerSecond > 0;
        } else if (option == "--gpib") {
            unsigned address = 0;
            // Only addresses 1 to 30 are accepted; anything else ends parsing with Error.
            good = readNumber(text, address) && address >= 1 && address <= 30;
            config.gpibAddress = static_cast<std::uint8_t>(address);
        } else if (option == "--gpib-socket") {
            // An empty socket path is refused.
            config.gpibSocket = text;
            good = !text.empty();
        } else if (option == "--garbage-command") {
            // Names are stored as given; Interpreter upper-cases them when it matches headers.
            // Both fault options may be repeated, and each one adds a name.
            config.faults.garbageCommands.emplace_back(text);
        } else {
            // Only --fail-command reaches this branch, because every other entry of kValued has
            // its own branch above.
            config.faults.failCommands.emplace_back(text);
        }
        if (!good) {
            message = "bad value for " + std::string(option) + ": " + std::string(text);
            return OptionsResult::Error;
        }
    }
    return OptionsResult::Run;
}

}  // namespace kelvra::sim
