/*
 * Turns each framed message into the instrument's reply. runUnit parses one unit, checks it
 * against the command table and the model's family, and then either applies the configured faults
 * or hands the unit to execute, which dispatches to the drive operations of DriveFileSystem. run
 * joins the answers of a message's units with semicolons and ends the reply with one line feed.
 * Errors never stop a message: each one sets a bit of eventStatus_, and the bits stay set across
 * messages until *ESR? reads them, *CLS clears them or a new connection starts.
 */
#include "Interpreter.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "DirReply.h"
#include "InstrumentPath.h"

namespace kelvra::sim {

namespace {

using Kind = Parameter::Kind;

// The parameters each command takes; a unit that does not match is a command error.
struct CommandShape {
    std::string_view header;
    std::vector<Kind> parameters;
};

// Built once on first call and shared by every interpreter. Headers are compared exactly, so a
// unit is known only if its header arrives in this spelling.
const std::vector<CommandShape>& commandShapes() {
    static const std::vector<CommandShape> shapes = {
        {"FMT0", {}},
        {"*IDN?", {}},
        {"HELP", {Kind::Word}},
        {"ODRIVES", {}},
        {"*CLS", {}},
        {"*OPC?", {}},
        {"*ESR?", {}},
        {"DIR", {Kind::String}},
        {"DISKRD", {Kind::String}},
        {"DISKWR", {Kind::String, Kind::Block}},
        {"COPY", {Kind::String, Kind::String}},
        {"MD", {Kind::String}},
        {"RD", {Kind::String}},
        {"DEL", {Kind::String}},
        {"EXISTD?", {Kind::String}},
        {"EXISTF?", {Kind::String}},
    };
    return shapes;
}

// Finds the first shape with the unit's header. The unit fits only if it has the same number of
// parameters and each one has the expected kind in the same order. An unknown header such as
// "FOO", or "DIR" with no parameter, gives false.
bool shapeFits(const ParsedUnit& unit) {
    for (const CommandShape& shape : commandShapes()) {
        if (shape.header != unit.header) {
            continue;
        }
        if (shape.parameters.size() != unit.parameters.size()) {
            return false;
        }
        for (std::size_t i = 0; i < shape.parameters.size(); ++i) {
            if (shape.parameters[i] != unit.parameters[i].kind) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// The error line that "DIR" and "DISKRD" answer with instead of a listing or a block.
std::string errorLine(FsStatus status) {
    // IoError, and Ok if it is ever passed, fall through to the general mass storage line at the
    // end.
    switch (status) {
        case FsStatus::NoDrive:
            return "ERROR -250 Drive not ready";
        case FsStatus::NotFound:
            return "ERROR -256 File name not found";
        case FsStatus::IsFolder:
            return "ERROR -256 Name is a folder";
        case FsStatus::NotFolder:
            return "ERROR -256 Name is not a folder";
        case FsStatus::AlreadyExists:
            return "ERROR -257 Name exists";
        case FsStatus::NotEmpty:
            return "ERROR -257 Folder not empty";
        case FsStatus::BadName:
            return "ERROR -257 Invalid file name";
        case FsStatus::Refused:
            return "ERROR -257 Access refused";
        case FsStatus::IoError:
        case FsStatus::Ok:
            break;
    }
    return "ERROR -250 Mass storage error";
}

// Used by driveList when a drive has no description of its own: A and B are floppy drives, C is
// the hard drive and every other letter is removable.
std::string defaultDescription(char letter) {
    if (letter == 'A' || letter == 'B') {
        return "Floppy Drive";
    }
    return letter == 'C' ? "Hard Drive" : "Removable Drive";
}

// Up to 999,999,999 bytes: the count digit of a block header is a single digit.
inline constexpr std::uint64_t kMaxBlockBytes = 999'999'999;

// The two answers to HELP LANG; helpLangLong_ picks between them.
constexpr std::string_view kHelpShort = "NATIVE,IEEE488.2,SCPI";
constexpr std::string_view kHelpLong =
    "NATIVE,IEEE488.2,SCPI,CALCULATE,DISPLAY,FORMAT,HCOPY,MMEMORY,SENSE,SOURCE,STATUS,SYSTEM,"
    "TRIGGER";

}  // namespace

// *IDN? answers "VNASIM,<model>,<serial>,1.0.0". The long HELP answer is used when the
// configuration asks for it or when the model belongs to family 3. files is held by reference, so
// the DriveFileSystem must outlive the interpreter.
Interpreter::Interpreter(const SimConfig& config, DriveFileSystem& files)
    : identification_("VNASIM," + config.model + "," + config.serial + ",1.0.0"),
      family_(files.family()),
      helpLangLong_(config.helpLangLong || familyOf(config.model, false) == Family::Three),
      files_(files),
      faults_(config.faults) {}

// Configured names are upper-cased before they are compared, so "--fail-command *idn?" matches the
// header "*IDN?".
bool Interpreter::listed(const std::vector<std::string>& headers, const std::string& header) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const std::string& name) { return upperAscii(name) == header; });
}

// An overflowed message has no units, so it counts as one command error and gets no reply at all.
Reply Interpreter::run(const Message& message) {
    Reply reply;
    if (message.overflow) {
        eventStatus_ |= kCommandError;
        return reply;
    }
    // Units run in order. A unit that answers nothing leaves no trace, and the separator goes only
    // before the second and later answers: "*IDN?;*CLS;*OPC?" gives "VNASIM,...;1" and then the
    // line feed.
    for (std::size_t i = 0; i < message.unitCount(); ++i) {
        Answer answer = runUnit(message.unit(i));
        if (!answer) {
            continue;
        }
        if (!reply.empty()) {
            answer->text.insert(0, 1, ';');
        }
        reply.pieces.push_back(std::move(*answer));
    }
    // A message in which no unit answered sends nothing, not even a line feed.
    if (!reply.empty()) {
        ReplyPiece end;
        end.text = "\n";
        reply.pieces.push_back(std::move(end));
    }
    return reply;
}

Interpreter::Answer Interpreter::runUnit(std::string_view text) {
    ParsedUnit unit;
    std::string why;
    switch (parseUnit(text, unit, why)) {
        case UnitParse::Empty:
            return std::nullopt;
        case UnitParse::Malformed:
            eventStatus_ |= kCommandError;
            return std::nullopt;
        case UnitParse::Command:
            break;
    }
    // Two rules beyond the table: ODRIVES exists only on family 3, and HELP accepts only the word
    // LANG, in any case. The order of the tests matters, because parameters[0] is read only after
    // shapeFits has shown that HELP has one parameter.
    const bool known = shapeFits(unit) && (unit.header != "ODRIVES" || family_ == Family::Three) &&
                       (unit.header != "HELP" || upperAscii(unit.parameters[0].text) == "LANG");
    if (!known) {
        eventStatus_ |= kCommandError;
        return std::nullopt;
    }
    // A listed failure is chosen before the command runs, so the command never touches the drives.
    // failed still gives DIR, DISKRD and the existence queries an answer of their usual shape.
    Answer answer = listed(faults_.failCommands, unit.header)
                        ? failed(unit.header, "ERROR -200 Execution error")
                        : execute(unit);
    // Garbage replaces whatever the command answered, including a command that normally answers
    // nothing. After a listed failure the execution error bit stays set.
    if (listed(faults_.garbageCommands, unit.header)) {
        ReplyPiece noise;
        noise.text = garbage();
        answer = std::move(noise);
    }
    return answer;
}

// Sets the execution error bit. Commands that always answer still answer: DIR and DISKRD give the
// error line and the existence queries give "0". Every other command answers nothing.
Interpreter::Answer Interpreter::failed(const std::string& header, std::string_view line) {
    eventStatus_ |= kExecutionError;
    ReplyPiece piece;
    if (header == "DIR" || header == "DISKRD") {
        piece.text = line;
        return piece;
    }
    if (header == "EXISTD?" || header == "EXISTF?") {
        piece.text = "0";
        return piece;
    }
    return std::nullopt;
}

// Dispatches on the header. Only units that passed the checks in runUnit reach this method.
Interpreter::Answer Interpreter::execute(const ParsedUnit& unit) {
    const std::string& header = unit.header;
    const auto text = [](std::string value) {
        ReplyPiece piece;
        piece.text = std::move(value);
        return Answer(std::move(piece));
    };
    if (header == "FMT0") {
        return std::nullopt;
    }
    if (header == "*IDN?") {
        return text(identification_);
    }
    if (header == "HELP") {
        return text(std::string(helpLangLong_ ? kHelpLong : kHelpShort));
    }
    if (header == "ODRIVES") {
        return text(driveList());
    }
    if (header == "*CLS") {
        eventStatus_ = 0;
        return std::nullopt;
    }
    if (header == "*OPC?") {
        return text("1");
    }
    if (header == "*ESR?") {
        // Reads and clears in one step. After a command error and an execution error the answer is
        // "48" (0x20 | 0x10), and the next *ESR? gives "0".
        const std::uint8_t value = std::exchange(eventStatus_, 0);
        return text(std::to_string(value));
    }
    // Every header below takes a string first, which commandShapes guarantees, so parameters[0]
    // exists.
    const std::string& path = unit.parameters[0].text;
    if (header == "DIR") {
        return listFolder(path);
    }
    if (header == "DISKRD") {
        return readFile(path);
    }
    if (header == "DISKWR") {
        writeFile(path, unit.parameters[1].data);
        return std::nullopt;
    }
    if (header == "EXISTD?") {
        return exists(path, EntryKind::Folder);
    }
    if (header == "EXISTF?") {
        return exists(path, EntryKind::File);
    }
    if (header == "COPY") {
        // The destination is parsed before the source. A bad destination is an execution error,
        // and copyFile is not called.
        InstrumentPath to;
        std::string why;
        if (!parseInstrumentPath(unit.parameters[1].text, to, why)) {
            eventStatus_ |= kExecutionError;
            return std::nullopt;
        }
        fileOperation(path, [&](const InstrumentPath& from) { return files_.copyFile(from, to); });
    } else if (header == "MD") {
        fileOperation(path, [&](const InstrumentPath& p) { return files_.makeFolder(p); });
    } else if (header == "RD") {
        fileOperation(path, [&](const InstrumentPath& p) { return files_.removeFolder(p); });
    } else if (header == "DEL") {
        fileOperation(path, [&](const InstrumentPath& p) { return files_.deleteFile(p); });
    }
    return std::nullopt;
}

template <typename Operation>
void Interpreter::fileOperation(const std::string& text, Operation operation) {
    InstrumentPath path;
    std::string why;
    // The operation is not called when the path fails to parse.
    if (!parseInstrumentPath(text, path, why) || operation(path) != FsStatus::Ok) {
        eventStatus_ |= kExecutionError;
    }
}

// Both the listing and the drive's free space must be read successfully; the status of the first
// one that fails picks the error line. A malformed pattern has its own error line. On every
// failure, failed also sets the execution error bit.
Interpreter::Answer Interpreter::listFolder(const std::string& text) {
    InstrumentPath folder;
    std::string pattern;
    std::string why;
    if (!parseListingPattern(text, folder, pattern, why)) {
        return failed("DIR", "ERROR -257 Invalid path");
    }
    std::vector<HostEntry> entries;
    std::int64_t modified = 0;
    std::uint64_t freeBytes = 0;
    FsStatus status = files_.list(folder, entries, modified);
    if (status == FsStatus::Ok) {
        status = files_.freeBytes(folder.drive, freeBytes);
    }
    if (status != FsStatus::Ok) {
        return failed("DIR", errorLine(status));
    }
    // selectEntries receives the pattern, whether the folder lies below its drive's root, and the
    // folder's modified time. Its result is what formatDirReply lists, together with the free
    // bytes.
    const std::vector<HostEntry> shown =
        selectEntries(family_, std::move(entries), pattern, !folder.isRoot(), modified);
    ReplyPiece piece;
    piece.text = formatDirReply(family_, shown, freeBytes);
    return piece;
}

// The piece holds the open file, whose bytes are sent after the block header text.
Interpreter::Answer Interpreter::readFile(const std::string& text) {
    InstrumentPath path;
    std::string why;
    if (!parseInstrumentPath(text, path, why)) {
        return failed("DISKRD", "ERROR -257 Invalid path");
    }
    ReplyPiece piece;
    const FsStatus status = files_.openFile(path, piece.file, piece.fileBytes);
    if (status != FsStatus::Ok) {
        return failed("DISKRD", errorLine(status));
    }
    // A larger file would need a ten-digit length, and a single count digit cannot announce that
    // many digits.
    if (piece.fileBytes > kMaxBlockBytes) {
        return failed("DISKRD", "ERROR -250 File too large for a block");
    }
    // The header is "#", then the number of length digits, then the length: a 1234-byte file gives
    // "#41234" and an empty file gives "#10".
    const std::string length = std::to_string(piece.fileBytes);
    piece.text = "#" + std::to_string(length.size()) + length;
    return piece;
}

// The block data is passed on as raw bytes. DISKWR never answers, so a parse or write failure only
// sets the execution error bit.
void Interpreter::writeFile(const std::string& text, std::string_view data) {
    InstrumentPath path;
    std::string why;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    if (!parseInstrumentPath(text, path, why) || files_.writeFile(path, bytes) != FsStatus::Ok) {
        eventStatus_ |= kExecutionError;
    }
}

// A bad path answers "0", like an absent entry, but also sets the execution error bit. A file
// answers "0" to EXISTD? and a folder answers "0" to EXISTF?.
Interpreter::Answer Interpreter::exists(const std::string& text, EntryKind wanted) {
    InstrumentPath path;
    std::string why;
    ReplyPiece piece;
    if (!parseInstrumentPath(text, path, why)) {
        eventStatus_ |= kExecutionError;
        piece.text = "0";
        return piece;
    }
    piece.text = files_.kindOf(path) == wanted ? "1" : "0";
    return piece;
}

// Drives are sorted by letter, and each is written as letter, colon and description, all joined by
// commas. Drives C and A without descriptions give "A:,Floppy Drive,C:,Hard Drive".
std::string Interpreter::driveList() const {
    std::vector<DriveSpec> drives = files_.drives();
    std::sort(drives.begin(), drives.end(),
              [](const DriveSpec& a, const DriveSpec& b) { return a.letter < b.letter; });
    std::string list;
    for (const DriveSpec& drive : drives) {
        if (!list.empty()) {
            list += ',';
        }
        list += drive.letter;
        list += ":,";
        list += drive.description.empty() ? defaultDescription(drive.letter) : drive.description;
    }
    return list;
}

// Bytes that are no answer at all: never a line feed (the client still sees the reply end),
// never "#", "," or ";" (so it cannot pass for a block, a list or several answers).
std::string Interpreter::garbage() {
    // Produces forty bytes from a 32-bit linear congruential step, keeping the top byte of each
    // step because the low bits repeat quickly. A forbidden byte is simply drawn again. The seed
    // carries over across calls and connections, so each garbage answer differs from the last.
    std::string noise;
    for (int i = 0; i < 40; ++i) {
        char c = '\n';
        while (c == '\n' || c == '#' || c == ',' || c == ';') {
            garbageSeed_ = garbageSeed_ * 1664525u + 1013904223u;
            c = static_cast<char>(garbageSeed_ >> 24);
        }
        noise.push_back(c);
    }
    noise[0] = '~';  // a leading NUL would be dropped by some clients and shorten the garbage
    return noise;
}

}  // namespace kelvra::sim
