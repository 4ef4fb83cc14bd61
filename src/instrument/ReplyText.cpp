/*
 * Parses the short text replies of the instrument: block headers, status numbers, the
 * identification reply and the drive list. All functions read from a string_view the caller owns.
 * parseIdentification and vnaTitleFor together produce the VNA window title. appendDriveRows calls
 * skipBlockHeader, then splits the remaining text at commas into Drive rows of a FileEntryList.
 */
#include "instrument/ReplyText.h"

#include <cctype>
#include <limits>

#include "panes/FileEntryList.h"

namespace kelvra {

namespace {

constexpr std::size_t kTitleMax = 63;     // the VNA window title holds 64 bytes
constexpr std::size_t kDriveRowMax = 63;  // a drive row is formatted into 64 bytes

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string_view skipBlockHeader(std::string_view text) {
    if (text.size() >= 2 && text[0] == '#' && isDigit(text[1])) {
        // For example, "#3120abc" has d = 3, so 5 characters are skipped and "abc" is left. A
        // header longer than the text clamps to an empty result.
        const std::size_t skip = 2 + static_cast<std::size_t>(text[1] - '0');
        return text.substr(std::min(skip, text.size()));
    }
    return text;
}

std::int64_t replyNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // The clamp keeps the magnitude at most 2147483647, so "99999999999" gives 2147483647 and
        // "-99999999999" gives -2147483647.
        value = std::min(value * 10 + (text[i] - '0'), kLimit);  // clamps instead of overflowing
    }
    return negative ? -value : value;
}

std::optional<Identity> parseIdentification(std::string_view reply) {
    if (reply.empty()) {
        return std::nullopt;
    }
    reply.remove_suffix(1);
    const std::size_t last = reply.rfind(',');
    if (last == std::string_view::npos) {
        return std::nullopt;
    }
    // Worked trace: "M,KT7310,55,V2" loses its last character, then everything from the last comma
    // on, leaving "M,KT7310,55". That gives model "KT7310" and serial "55".
    reply = reply.substr(0, last);
    const std::size_t first = reply.find(',');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t second = reply.find(',', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    return Identity{std::string(reply.substr(first + 1, second - first - 1)),
                    std::string(reply.substr(second + 1))};
}

std::string vnaTitleFor(const Identity& identity) {
    std::string title = identity.model + " #" + identity.serial + " Files";
    if (title.size() > kTitleMax) {
        title.resize(kTitleMax);
    }
    return title;
}

void appendDriveRows(FileEntryList& list, std::string_view reply) {
    // For example, "#15A,Disk,B,Net" skips "#15" and yields the rows "[A:] Disk" and "[B:] Net".
    std::string_view cursor = skipBlockHeader(reply);
    while (!cursor.empty()) {
        const std::size_t comma = cursor.find(',');
        // Remaining text with no comma holds no complete pair and is dropped.
        if (comma == std::string_view::npos) {
            return;
        }
        const std::string_view driveField = cursor.substr(0, comma);
        std::string_view rest = cursor.substr(comma + 1);
        const std::size_t next = rest.find(',');
        const bool last = next == std::string_view::npos;
        // The description of the last pair runs to the end of the reply.
        const std::string_view description = last ? rest : rest.substr(0, next);
        // Only the drive field's first character names the drive; a pair without one cannot be
        // opened and is left out.
        if (!driveField.empty()) {
            std::string row = "[";
            row += driveField[0];
            row += ":] ";
            row += description;
            if (row.size() > kDriveRowMax) {
                row.resize(kDriveRowMax);
            }
            list.appendText(row, kRowCodeDrive);
            list.finishRow();
        }
        if (last) {
            return;
        }
        // Moves past the comma that closes the description, to the next drive field.
        cursor = rest.substr(next + 1);
    }
}

}  // namespace kelvra
