/*
 * Checks names against the two naming rules of the instrument's file systems, and compares names
 * the way those file systems do, folding only ASCII letters.
 */
#include "NameRules.h"

namespace kelvra::sim {

namespace {

bool shortNameChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool allShortNameChars(std::string_view part) {
    for (const char c : part) {
        if (!shortNameChar(c)) {
            return false;
        }
    }
    return true;
}

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Splits at the first point. A point is not a short-name character, so a second point makes the
// extension fail, as in "A.B.C". "TRACE1.S2P" passes, "README." fails on its empty extension and
// ".S2P" fails on its empty base.
bool fitsShortName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    if (base.empty() || base.size() > 8 || !allShortNameChars(base)) {
        return false;
    }
    if (dot == std::string_view::npos) {
        return true;
    }
    const std::string_view extension = name.substr(dot + 1);
    return !extension.empty() && extension.size() <= 3 && allShortNameChars(extension);
}

bool fitsLongName(std::string_view name) {
    // Bytes of 0x80 and above are accepted, so UTF-8 names pass.
    if (name.empty() || name.size() > 255 || name.back() == ' ' || name.back() == '.') {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
        if (std::string_view("<>:\"/\\|?*,").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool nameAllowed(Family family, std::string_view name) {
    return family == Family::Three ? fitsLongName(name) : fitsShortName(name);
}

// Names of different lengths never match, and non-ASCII bytes must be exactly equal.
bool sameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvra::sim
