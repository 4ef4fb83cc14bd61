/*
 * Checks and converts the two kinds of path the command line handles. Instrument paths typed by
 * the user are checked name by name and rebuilt with backslashes and an upper-case drive letter,
 * mv's new name is checked as a single entry, and paths are split before their last name. Host
 * paths are mapped to and from PC paths through a DriveTable whose only drive C: stands for the
 * host's "/". isSameOrInside compares instrument folders without regard to case.
 */
#include "cli/CliPaths.h"

#include <filesystem>
#include <system_error>

#include "panes/SortEntries.h"
#include "shell/ProgramState.h"

namespace kelvra::cli {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL (0x7F) count as control characters.
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Example: "c:/data/x.s2p/" becomes "C:\" then "C:\data" then "C:\data\x.s2p"; the final separator
// is dropped, and the names keep their case. "c:/data//x" is refused because it holds an empty
// name between the separators.
std::optional<std::string> normalizeInstrumentPath(std::string_view text, std::string& why) {
    if (text.size() < 2 || !isAsciiLetter(text[0]) || text[1] != ':') {
        why = "an instrument path begins with a drive letter and a colon, as in C:\\DATA";
        return std::nullopt;
    }
    if (text.find('\'') != std::string_view::npos) {
        why = "an instrument path cannot hold a single quote";
        return std::nullopt;
    }
    if (hasControlCharacter(text)) {
        why = "an instrument path cannot hold control characters";
        return std::nullopt;
    }
    // Every result starts as the root "C:\", so "C:" on its own becomes "C:\".
    std::string path{upperAscii(text[0]), ':', '\\'};
    std::string_view rest = text.substr(2);
    // Refuses a relative form such as "C:DATA".
    if (!rest.empty() && rest.front() != '\\' && rest.front() != '/') {
        why = "a backslash must follow the drive letter's colon";
        return std::nullopt;
    }
    if (!rest.empty()) {
        rest.remove_prefix(1);
    }
    // Folder names one by one; a single trailing separator is dropped.
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\\/");
        const std::string_view name = rest.substr(0, end);
        if (name.empty()) {
            why = "an instrument path cannot hold an empty name";
            return std::nullopt;
        }
        if (name == "." || name == "..") {
            why = "an instrument path cannot hold \".\" or \"..\"";
            return std::nullopt;
        }
        if (name.find(':') != std::string_view::npos) {
            why = "only the drive letter may be followed by a colon";
            return std::nullopt;
        }
        // The root already ends in a backslash, so only later names need one added before them.
        if (path.back() != '\\') {
            path += '\\';
        }
        path += name;
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    // The length is checked on the rebuilt path, so it includes the drive, the backslashes and all
    // the names.
    if (path.size() > kMaxPath) {
        why = "an instrument path holds at most 259 characters";
        return std::nullopt;
    }
    return path;
}

bool isPlainEntryName(std::string_view name, std::string& why) {
    if (name.empty() || name == "." || name == "..") {
        why = "a name must name one entry";
        return false;
    }
    if (name.find_first_of("\\/:'") != std::string_view::npos || hasControlCharacter(name)) {
        why = "a name cannot hold \\, /, :, a single quote or control characters";
        return false;
    }
    // A name made only of spaces is refused.
    if (name.find_first_not_of(' ') == std::string_view::npos) {
        why = "a name cannot be blank";
        return false;
    }
    return true;
}

PathParts splitLastName(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    // A path with no backslash, or one ending in a backslash (a drive root), is returned whole
    // with an empty name.
    if (slash == std::string_view::npos || slash + 1 == path.size()) {
        return {std::string(path), {}};
    }
    const std::string_view folder = path.substr(0, slash);
    // The folder of a name right under a drive keeps the root's backslash.
    return {std::string(slash == 2 ? path.substr(0, 3) : folder),
            std::string(path.substr(slash + 1))};
}

DriveTable hostDriveTable() {
    DriveTable drives;
    // This table has a single mapping, drive 'C' at the host's "/".
    drives.add(DriveMapping{'C', "/", DriveType::Fixed, {}, true});
    return drives;
}

std::optional<std::string> hostToPc(const DriveTable& drives, std::string_view hostPath) {
    if (hostPath.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    // A relative path is resolved against the working folder, then lexically_normal removes "."
    // and "..". For example, "../out/" from /home/u/w gives /home/u/out/ before the trailing
    // slashes are trimmed.
    std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(hostPath), error);
    if (error) {
        return std::nullopt;
    }
    std::string cleaned = absolute.lexically_normal().string();
    // Trailing slashes are removed, but "/" itself keeps its one character.
    while (cleaned.size() > 1 && cleaned.back() == '/') {
        cleaned.pop_back();
    }
    std::optional<std::string> pc = drives.toPc(cleaned);
    // A path is refused when the table gives it no PC form or when that form is longer than
    // kMaxPath.
    if (!pc || pc->size() > kMaxPath) {
        return std::nullopt;
    }
    return pc;
}

std::string pcToHost(const DriveTable& drives, std::string_view pcPath) {
    std::optional<std::string> host = drives.toHost(pcPath);
    return host ? *host : std::string(pcPath);
}

// Example: with ancestor "C:\DATA", "C:\data\SUB" is inside because its next character is '\',
// while "C:\DATA2" is not. An ancestor "C:\" already ends in '\', so every folder on C: counts as
// inside it.
bool isSameOrInside(std::string_view folder, std::string_view ancestor) {
    if (ancestor.empty() || folder.size() < ancestor.size() ||
        compareNoCase(folder.substr(0, ancestor.size()), ancestor) != 0) {
        return false;
    }
    return folder.size() == ancestor.size() || ancestor.back() == '\\' ||
           folder[ancestor.size()] == '\\';
}

}  // namespace kelvra::cli
