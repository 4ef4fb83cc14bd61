/*
 * Parses instrument path text such as "C:\DATA\TRACE1.S2P" into an upper-case drive letter and its
 * list of names. splitPath checks the length, the drive letter and the separators. checkName then
 * checks each name; only the last name of a listing pattern may hold wildcards.
 */
#include "InstrumentPath.h"

namespace kelvra::sim {

namespace {

// ASCII ranges are compared directly, so the result does not depend on the locale.
bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upperLetter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool checkName(std::string_view name, bool allowWildcards, std::string& why) {
    if (name.empty()) {
        why = "empty name in path";
        return false;
    }
    if (name == "." || name == "..") {
        why = "\".\" and \"..\" are not allowed in a path";
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/') {
            why = "a name may not hold \"/\"";
            return false;
        }
        // Bytes from 0x80 upward pass, so names may hold non-ASCII characters.
        if (byte < 0x20 || byte == 0x7F) {
            why = "a name may not hold control characters";
            return false;
        }
        if (!allowWildcards && (c == '*' || c == '?')) {
            why = "a name may not hold \"*\" or \"?\"";
            return false;
        }
    }
    return true;
}

// Splits after "X:" into names; a trailing backslash ends nothing more.
bool splitPath(std::string_view text, InstrumentPath& path, std::vector<std::string_view>& names,
               std::string& why) {
    // The length is checked on the whole text before anything is split.
    if (text.size() > kMaxPathLength) {
        why = "path too long";
        return false;
    }
    if (text.size() < 2 || !isDriveLetter(text[0]) || text[1] != ':') {
        why = "a path must begin with a drive letter and \":\"";
        return false;
    }
    path.drive = upperLetter(text[0]);
    path.components.clear();
    std::string_view rest = text.substr(2);
    // "C:" is the drive's root, with no names.
    if (rest.empty()) {
        return true;
    }
    if (rest.front() != '\\') {
        why = "a path must continue with \"\\\" after the drive";
        return false;
    }
    rest.remove_prefix(1);
    // Only one trailing backslash is dropped: "C:\DATA\" gives "DATA", "C:\" is the root, and
    // "C:\\" is refused.
    if (!rest.empty() && rest.back() == '\\') {
        rest.remove_suffix(1);
        if (rest.empty()) {
            why = "empty name in path";
            return false;
        }
    }
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\\');
        // A doubled backslash inside, as in "C:\A\\B", yields an empty name here, which checkName
        // then refuses.
        names.push_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(cut + 1);
        if (rest.empty()) {
            why = "empty name in path";
            return false;
        }
    }
    return true;
}

}  // namespace

bool parseInstrumentPath(std::string_view text, InstrumentPath& path, std::string& why) {
    std::vector<std::string_view> names;
    if (!splitPath(text, path, names, why)) {
        return false;
    }
    for (const std::string_view name : names) {
        if (!checkName(name, false, why)) {
            return false;
        }
        // The names are views into `text`, so they are copied into owned strings before returning.
        path.components.emplace_back(name);
    }
    return true;
}

bool parseListingPattern(std::string_view text, InstrumentPath& folder, std::string& pattern,
                         std::string& why) {
    std::vector<std::string_view> names;
    if (!splitPath(text, folder, names, why)) {
        return false;
    }
    // With no names, as for "C:" or "C:\", the whole folder is listed.
    if (names.empty()) {
        pattern = "*";
        return true;
    }
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (!checkName(names[i], false, why)) {
            return false;
        }
        folder.components.emplace_back(names[i]);
    }
    if (!checkName(names.back(), true, why)) {
        return false;
    }
    // The last name is always the pattern, even without wildcards: "C:\DATA" lists entries
    // matching "DATA" in the root, not the contents of DATA.
    pattern = names.back();
    return true;
}

}  // namespace kelvra::sim
