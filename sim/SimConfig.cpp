/*
 * Checks a configuration before the simulator uses it and derives the family from the model.
 * validateConfig returns the first problem found as a message, checking the address, then the
 * model, the serial, and each drive in turn.
 */
#include "SimConfig.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "platform/TcpSocket.h"

namespace kelvra::sim {

Family familyOf(std::string_view model, bool helpLangLong) {
    // The prefixes are checked before the HELP LANG flag, so a KT731 model stays family 2 even
    // with a long answer.
    if (model.starts_with("KT731")) {
        return Family::Two;
    }
    if (model.starts_with("KT735")) {
        return Family::Three;
    }
    return helpLangLong ? Family::Three : Family::One;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

namespace {

// The identification answer is split at commas and ends at a line feed; neither may be inside.
bool fitsIdentification(std::string_view text) {
    // Semicolons and carriage returns are refused as well, since a reply joins the units' answers
    // with ";".
    return !text.empty() && text.find_first_of(",;\n\r") == std::string_view::npos;
}

}  // namespace

std::string validateConfig(const SimConfig& config) {
    std::uint32_t address = 0;
    if (!parseIpv4(config.listenAddress, address)) {
        return "the listening address must be a dotted-decimal IPv4 address: " +
               config.listenAddress;
    }
    if (!fitsIdentification(config.model)) {
        return "the model must be non-empty and hold no comma, semicolon or line break";
    }
    if (!fitsIdentification(config.serial)) {
        return "the serial number must be non-empty and hold no comma, semicolon or line break";
    }
    std::set<char> letters;
    for (const DriveSpec& drive : config.drives) {
        if (drive.letter < 'A' || drive.letter > 'Z') {
            return "a drive letter must be A to Z";
        }
        // The range is checked before the insert, so the set only ever holds A to Z, and a
        // repeated letter is caught here.
        if (!letters.insert(drive.letter).second) {
            return std::string("drive ") + drive.letter + ": is given twice";
        }
        // With sample set, the sample drive is added as C:, so no configured drive may take that
        // letter.
        if (config.sample && drive.letter == 'C') {
            return "drive C: is the sample drive; give another letter";
        }
        std::error_code error;
        // The error_code form turns a missing or unreadable path into false instead of an
        // exception.
        if (!std::filesystem::is_directory(drive.folder, error)) {
            return std::string("drive ") + drive.letter + ": folder " + drive.folder.string() +
                   " is not an existing folder";
        }
        // An empty description passes this check.
        if (drive.description.find_first_of(",;\n\r") != std::string::npos) {
            return "a drive description may hold no comma, semicolon or line break";
        }
    }
    return {};
}

}  // namespace kelvra::sim
