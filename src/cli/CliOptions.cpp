/*
 * Turns the words after the program name into CliOptions and refuses a malformed line before
 * anything is touched. Options come first and are checked as they are read. Options that take a
 * value accept it as the next word or after "=". The four connection options each fill a
 * ConnectionChoice through their own parser, and only one of them may be given; --timeout and
 * --filter may each appear once. The first word that does not start with "-", or the word after
 * "--", names the command. Its argument count is checked against the kCommands table, then each
 * argument is checked by its role, and instrument paths are rewritten into the instrument's form.
 */
#include "cli/CliOptions.h"

#include <charconv>
#include <limits>

#include "cli/CliPaths.h"

namespace kelvra::cli {

namespace {

// The largest number of seconds whose count in milliseconds still fits in 32 bits, 4294967295 /
// 1000 = 4294967. configureConnection multiplies the value by 1000.
constexpr std::uint32_t kMaxTimeoutSeconds = std::numeric_limits<std::uint32_t>::max() / 1000;
constexpr std::int16_t kMaxGpibAddress = 30;
constexpr std::int16_t kMaxGpibBoard = 3;
constexpr std::uint32_t kMaxUsbId = 0xFFFF;

// A whole text as an unsigned number in `base`, at most `limit`.
std::optional<std::uint32_t> parseNumber(std::string_view text, std::uint32_t limit,
                                         int base = 10) {
    // from_chars does not accept a "0x" prefix, so it is removed here for hexadecimal text only:
    // "0x1AB" and "1AB" both give 0x1AB. "0x" on its own leaves empty text, which is refused.
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) {
        text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // Refuses empty text, text that does not start with a digit, trailing characters ("12a" stops
    // at 'a', so stop != end), values beyond 32 bits (from_chars reports an error) and values
    // above `limit`. Signs are refused because from_chars takes none for unsigned types.
    if (text.empty() || error != std::errc() || stop != end || value > limit) {
        return std::nullopt;
    }
    return value;
}

bool isAddressText(std::string_view text) {
    // Host names, dotted addresses and USB serials share this check: 1 to kLinkTextMax characters,
    // each an ASCII letter, a digit, '.', '-' or '_'.
    if (text.empty() || text.size() > kLinkTextMax) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Splits at the last colon: "scope:5025" gives host "scope" and port 5025. Without a colon,
// substr(0, npos) is the whole value and the port stays unset, so the stored port applies. Port 0
// is refused. In "a:b:5025" the host "a:b" fails the address check.
bool parseTcpip(std::string_view value, ConnectionChoice& choice, std::string& error) {
    choice.kind = KindTcpip;
    const std::size_t colon = value.rfind(':');
    std::string_view host = value.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::optional<std::uint32_t> port = parseNumber(value.substr(colon + 1), 65535);
        if (!port || *port == 0) {
            error = "--tcpip: the port must be a number from 1 to 65535";
            return false;
        }
        choice.port = static_cast<std::uint16_t>(*port);
    }
    if (!isAddressText(host)) {
        error = "--tcpip: HOST must be a host name or IPv4 address of at most 31 characters";
        return false;
    }
    choice.host = std::string(host);
    return true;
}

bool parseVxi11(std::string_view value, ConnectionChoice& choice, std::string& error) {
    choice.kind = KindVxi11;
    if (!isAddressText(value)) {
        error = "--vxi11: HOST must be a host name or IPv4 address of at most 31 characters";
        return false;
    }
    choice.host = std::string(value);
    return true;
}

bool parseUsb(std::string_view value, ConnectionChoice& choice, std::string& error) {
    choice.kind = KindUsb;
    const std::size_t first = value.find(':');
    // The second colon is searched for only when a first one exists; otherwise npos carries
    // through and the format error follows.
    const std::size_t second = first == std::string_view::npos ? first : value.find(':', first + 1);
    if (second == std::string_view::npos) {
        error = "--usb: expected VID:PID:SERIAL";
        return false;
    }
    // "0957:1745:MY1" gives vendor 0x0957, product 0x1745 and serial "MY1". An empty VID or PID,
    // as in ":1745:MY1", fails parseNumber. A third colon stays in the serial, and isAddressText
    // refuses it.
    const std::optional<std::uint32_t> vendor = parseNumber(value.substr(0, first), kMaxUsbId, 16);
    const std::optional<std::uint32_t> product =
        parseNumber(value.substr(first + 1, second - first - 1), kMaxUsbId, 16);
    const std::string_view serial = value.substr(second + 1);
    if (!vendor || !product) {
        error = "--usb: VID and PID are hexadecimal numbers up to FFFF";
        return false;
    }
    if (!isAddressText(serial)) {
        error = "--usb: SERIAL must be 1 to 31 letters, digits, '.', '-' or '_'";
        return false;
    }
    choice.usbVendorId = *vendor;
    choice.usbProductId = *product;
    choice.usbSerial = std::string(serial);
    return true;
}

// ADDR is taken before the first comma and BOARD after it: "7,1" gives address 7 on board 1. "7"
// leaves the board at its default of 0, and "7," is refused because the board text is empty.
bool parseGpib(std::string_view value, ConnectionChoice& choice, std::string& error) {
    choice.kind = KindGpib;
    const std::size_t comma = value.find(',');
    const std::optional<std::uint32_t> address =
        parseNumber(value.substr(0, comma), static_cast<std::uint32_t>(kMaxGpibAddress));
    if (!address) {
        error = "--gpib: ADDR must be a number from 0 to 30";
        return false;
    }
    choice.gpibAddress = static_cast<std::int16_t>(*address);
    if (comma != std::string_view::npos) {
        const std::optional<std::uint32_t> board =
            parseNumber(value.substr(comma + 1), static_cast<std::uint32_t>(kMaxGpibBoard));
        if (!board) {
            error = "--gpib: BOARD must be a number from 0 to 3";
            return false;
        }
        choice.gpibBoard = static_cast<std::int16_t>(*board);
    }
    return true;
}

bool parseFilter(std::string_view value, std::string& filter, std::string& error) {
    // Only a bare name pattern is accepted: separators, colons and single quotes are refused, and
    // an empty pattern is refused too.
    if (value.empty() || value.find_first_of("\\/:'") != std::string_view::npos) {
        error = "--filter: PATTERN is a file name pattern such as *.s2p, without \\, /, : or '";
        return false;
    }
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20) {
            error = "--filter: PATTERN cannot hold control characters";
            return false;
        }
    }
    filter = std::string(value);
    return true;
}

// The argument counts one command accepts, from `fewest` to `most`, and the synopsis quoted when
// the count is wrong.
struct CommandShape {
    std::string_view name;
    Command command;
    std::size_t fewest;
    std::size_t most;
    std::string_view synopsis;
};

// Used as `most` when there is no upper bound on the number of arguments.
constexpr std::size_t kMany = std::numeric_limits<std::size_t>::max();

// Searched by name in parseCommandLine. The names are distinct, so at most one row matches.
constexpr CommandShape kCommands[] = {
    {"idn", Command::Idn, 0, 0, "idn"},
    {"drives", Command::Drives, 0, 0, "drives"},
    {"ls", Command::Ls, 1, 1, "ls INSTRUMENT-FOLDER"},
    {"get", Command::Get, 2, kMany, "get INSTRUMENT-PATH... PC-FOLDER"},
    {"put", Command::Put, 2, kMany, "put PC-PATH... INSTRUMENT-FOLDER"},
    {"cp", Command::Cp, 2, kMany, "cp INSTRUMENT-PATH... INSTRUMENT-FOLDER"},
    {"mkdir", Command::Mkdir, 1, 1, "mkdir INSTRUMENT-FOLDER"},
    {"rm", Command::Rm, 1, kMany, "rm INSTRUMENT-PATH..."},
    {"mv", Command::Mv, 2, 2, "mv INSTRUMENT-PATH NEW-NAME"},
};

// What one argument of a command is.
enum class ArgumentRole {
    PcPath,
    InstrumentFolder,  // a folder to list or to copy into: a drive root will do
    InstrumentEntry,   // a file or folder to copy, make, remove or rename: never a drive root
    NewName,
};

// The role depends on the argument's position. For get the last argument is the PC folder, for put
// and cp it is the instrument folder, and mv takes an entry and then a new name. mkdir and rm fall
// to the default, so for them a drive root is refused.
ArgumentRole roleOf(Command command, std::size_t index, std::size_t count) {
    const bool last = index + 1 == count;
    switch (command) {
        case Command::Get:
            return last ? ArgumentRole::PcPath : ArgumentRole::InstrumentEntry;
        case Command::Put:
            return last ? ArgumentRole::InstrumentFolder : ArgumentRole::PcPath;
        case Command::Cp:
            return last ? ArgumentRole::InstrumentFolder : ArgumentRole::InstrumentEntry;
        case Command::Mv:
            return index == 0 ? ArgumentRole::InstrumentEntry : ArgumentRole::NewName;
        case Command::Ls:
            return ArgumentRole::InstrumentFolder;
        default:
            return ArgumentRole::InstrumentEntry;
    }
}

bool checkArguments(const CommandShape& shape, CliOptions& options, std::string& error) {
    std::vector<std::string>& arguments = options.arguments;
    // The count is checked before any argument, so "mv C:\x" fails with the synopsis rather than
    // with a path message.
    if (arguments.size() < shape.fewest || arguments.size() > shape.most) {
        error = std::string(shape.name) + ": expected " + std::string(shape.synopsis);
        return false;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string why;
        const ArgumentRole role = roleOf(shape.command, i, arguments.size());
        const std::string quoted = std::string(shape.name) + ": \"" + arguments[i] + "\": ";
        if (role == ArgumentRole::NewName) {
            if (!isPlainEntryName(arguments[i], why)) {
                error = quoted + why;
                return false;
            }
        } else if (role == ArgumentRole::PcPath) {
            if (arguments[i].empty()) {
                error = std::string(shape.name) + ": a PC path cannot be empty";
                return false;
            }
        } else {
            // normalizeInstrumentPath also serves as the check, and `why` carries its reason into
            // the message.
            const std::optional<std::string> path = normalizeInstrumentPath(arguments[i], why);
            if (!path) {
                error = quoted + why;
                // Options written after the command are treated as arguments, and they usually
                // fail here as paths, so the hint points to the order.
                if (arguments[i].starts_with("-")) {
                    error += " (options come before the command)";
                }
                return false;
            }
            // A normalized path of 3 characters is a drive root: "C:" and "c:/" both become "C:\".
            if (role == ArgumentRole::InstrumentEntry && path->size() == 3) {
                error = quoted + "a whole drive cannot be named here; name its files and folders";
                return false;
            }
            // The argument is replaced by its normalized form, so the commands see only
            // instrument-form paths.
            arguments[i] = *path;
        }
    }
    // Checked after the arguments, so argument errors are reported first.
    if (!options.filter.empty() && shape.command != Command::Ls) {
        error = "--filter applies to ls only";
        return false;
    }
    return true;
}

}  // namespace

ParseOutcome parseCommandLine(std::span<const std::string_view> arguments, CliOptions& options,
                              std::string& error) {
    // Clears everything left from any earlier use of `options`.
    options = CliOptions{};
    std::size_t at = 0;
    bool filterSeen = false;
    for (; at < arguments.size(); ++at) {
        std::string_view word = arguments[at];
        // "--" ends the options and is skipped. The next word is then the command, even if it
        // starts with "-".
        if (word == "--") {
            ++at;
            break;
        }
        if (!word.starts_with("-")) {
            break;
        }
        // Returns at once, so words after --help are never checked.
        if (word == "--help" || word == "-h") {
            return ParseOutcome::Help;
        }
        if (word == "--yes" || word == "-y") {
            options.assumeYes = true;
            continue;
        }
        if (word == "--quiet" || word == "-q") {
            options.quiet = true;
            continue;
        }
        // The options with a value take it as the next word or after "=".
        std::string_view value;
        bool hasValue = false;
        // "--tcpip=scope:5025" gives word "--tcpip" and value "scope:5025". The flags were matched
        // before this split, so "--yes=1" becomes "--yes" with a value and is reported as an
        // unknown option.
        if (const std::size_t equals = word.find('='); equals != std::string_view::npos) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
            hasValue = true;
        }
        const bool takesValue = word == "--tcpip" || word == "--vxi11" || word == "--usb" ||
                                word == "--gpib" || word == "--timeout" || word == "--filter";
        if (!takesValue) {
            error = "unknown option " + std::string(word);
            return ParseOutcome::UsageError;
        }
        if (!hasValue) {
            // The next word is taken as the value even when it starts with "-".
            if (at + 1 >= arguments.size()) {
                error = std::string(word) + " needs a value";
                return ParseOutcome::UsageError;
            }
            value = arguments[++at];
        }
        if (word == "--timeout") {
            // timeoutSeconds being set marks a second --timeout; a separate flag, filterSeen,
            // marks a second --filter.
            if (options.timeoutSeconds) {
                error = "--timeout given twice";
                return ParseOutcome::UsageError;
            }
            const std::optional<std::uint32_t> seconds = parseNumber(value, kMaxTimeoutSeconds);
            // Zero is refused here, so a timeout is always at least one second.
            if (!seconds || *seconds == 0) {
                error = "--timeout: SECONDS must be a whole number from 1 to " +
                        std::to_string(kMaxTimeoutSeconds);
                return ParseOutcome::UsageError;
            }
            options.timeoutSeconds = *seconds;
            continue;
        }
        if (word == "--filter") {
            if (filterSeen) {
                error = "--filter given twice";
                return ParseOutcome::UsageError;
            }
            filterSeen = true;
            if (!parseFilter(value, options.filter, error)) {
                return ParseOutcome::UsageError;
            }
            continue;
        }
        // Only the four connection options reach this point.
        if (options.connection) {
            error = "only one of --tcpip, --vxi11, --usb and --gpib may be given";
            return ParseOutcome::UsageError;
        }
        ConnectionChoice choice;
        // Only --gpib is left for the last branch, because takesValue admitted no other word.
        const bool parsed = word == "--tcpip"   ? parseTcpip(value, choice, error)
                            : word == "--vxi11" ? parseVxi11(value, choice, error)
                            : word == "--usb"   ? parseUsb(value, choice, error)
                                                : parseGpib(value, choice, error);
        if (!parsed) {
            return ParseOutcome::UsageError;
        }
        options.connection = choice;
    }
    // Reached when the words ran out during the options, or when "--" was the last word.
    if (at >= arguments.size()) {
        error = "no command given";
        return ParseOutcome::UsageError;
    }
    const std::string_view name = arguments[at];
    const CommandShape* shape = nullptr;
    for (const CommandShape& candidate : kCommands) {
        if (candidate.name == name) {
            shape = &candidate;
        }
    }
    if (shape == nullptr) {
        error = "unknown command " + std::string(name);
        return ParseOutcome::UsageError;
    }
    options.command = shape->command;
    // Every word after the command name becomes an argument, including words that start with "-".
    options.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                             arguments.end());
    return checkArguments(*shape, options, error) ? ParseOutcome::Run : ParseOutcome::UsageError;
}

// get, put, cp, rm and mv ask for confirmation; idn, drives, ls and mkdir do not.
bool commandAsks(Command command) {
    switch (command) {
        case Command::Get:
        case Command::Put:
        case Command::Cp:
        case Command::Rm:
        case Command::Mv:
            return true;
        default:
            return false;
    }
}

std::string usageText() {
    return R"(Usage: kelvra-cli [OPTIONS] COMMAND [ARGS]

Transfers files between this PC and the instrument through the same link, listing and
transfer code as the desktop program.

Connection (without one, the interface and addresses stored in kelvra.HIS beside kelvra):
  --tcpip HOST[:PORT]     raw TCP/IP socket (PORT defaults to the stored port)
  --vxi11 HOST            VXI-11 through a VISA library
  --usb VID:PID:SERIAL    USB through a VISA library (VID and PID in hexadecimal)
  --gpib ADDR[,BOARD]     GPIB primary address 0-30 on board 0-3 (default board 0)
  --timeout SECONDS       the reply time-out of every exchange (default 30 s to identify,
                          120 s per operation, 240 s for a TCP/IP listing)

Other options:
  --filter PATTERN        ls: only the entries matching PATTERN (* and ?)
  -y, --yes               answer every question with yes (needed when standard input is
                          not a terminal)
  -q, --quiet             no progress bar
  -h, --help              this text

Commands:
  idn                                      the model, the serial number and "family N"
  drives                                   the instrument's drives
  ls INSTRUMENT-FOLDER                     one line per entry: kind, size in bytes, name
  get INSTRUMENT-PATH... PC-FOLDER         copy files and folder trees to the PC
  put PC-PATH... INSTRUMENT-FOLDER         copy files and folder trees to the instrument
  cp INSTRUMENT-PATH... INSTRUMENT-FOLDER  copy within the instrument
  mkdir INSTRUMENT-FOLDER                  make a folder
  rm INSTRUMENT-PATH...                    delete files and folder trees
  mv INSTRUMENT-PATH NEW-NAME              rename a file or folder in its folder

Instrument paths are written as on the instrument (C:\DATA\x.s2p); forward slashes are
accepted (C:/DATA/x.s2p). PC paths are ordinary paths of this computer.

Exit status: 0 everything done, 1 some rows failed (or the operation was refused, declined
or stopped with Ctrl+C), 2 usage error, 3 the instrument could not be reached or identified.
)";
}

}  // namespace kelvra::cli
