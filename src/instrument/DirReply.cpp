#include "instrument/DirReply.h"

#include "panes/FileEntryList.h"

namespace kelvra {

namespace {

constexpr std::size_t kShortExtensionColumn = 9;
constexpr std::size_t kFolderMarkColumn = 13;
constexpr std::size_t kShortCutFolderName = 13;

std::string_view columns(std::string_view field, std::size_t from, std::size_t count) {
    if (from >= field.size()) {
        return {};
    }
    return field.substr(from, count);
}

std::string_view trimTrailingBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Digits of the size columns, read like text-to-integer conversion; the row keeps the low
// 32 bits of the size, as for PC files.
std::uint32_t sizeFrom(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return static_cast<std::uint32_t>(value);
}

std::string_view upToBlank(std::string_view text) {
    return text.substr(0, text.find(' '));
}

std::string shortName(std::string_view field) {
    std::string name(upToBlank(field));
    if (field.size() > kShortExtensionColumn && field[kShortExtensionColumn] != ' ') {
        name += '.';
        name += upToBlank(field.substr(kShortExtensionColumn));
    }
    return name;
}

std::string longName(std::string_view field) {
    // A field too short to reach the name column is a name alone.
    if (field.size() <= kLongNameColumn) {
        return std::string(trimTrailingBlanks(field));
    }
    return std::string(trimTrailingBlanks(field.substr(kLongNameColumn)));
}

bool isFolderField(std::string_view field, bool longNames) {
    // In a long-name field the name may itself hold "<", so only the columns before it count.
    const std::size_t end = longNames ? kLongNameColumn : field.size();
    return columns(field.substr(0, std::min(end, field.size())), kFolderMarkColumn,
                   std::string_view::npos)
               .find('<') != std::string_view::npos;
}

}  // namespace

void parseDirReply(FileEntryList& list, std::string_view reply, InstrumentFamily family,
                   const bool& stopRequested) {
    const bool longNames = family == 3;
    std::size_t comma = reply.find(',');
    if (comma == std::string_view::npos) {
        return;
    }
    while (!stopRequested) {
        const std::size_t start = comma + 1;
        const std::size_t next = reply.find(',', start);
        // The text after the last comma is the trailer, never an entry.
        if (next == std::string_view::npos || (start < reply.size() && reply[start] == ' ')) {
            return;
        }
        const std::string_view field = reply.substr(start, next - start);
        comma = next;

        std::string name = longNames ? longName(field) : shortName(field);
        if (isFolderField(field, longNames)) {
            if (!longNames && name.size() > kShortCutFolderName) {
                name.resize(kShortCutFolderName);
            }
            if (name.empty() || name[0] == '.') {
                continue;
            }
            list.appendText(name, kRowCodeFolder);
            list.finishRow();
        } else {
            if (name.empty()) {
                continue;
            }
            const std::string_view sizeColumns =
                longNames ? columns(field, 25, 13) : columns(field, 17, 6);
            list.appendText(name, kRowCodeFile);
            list.setFillRowSize(sizeFrom(sizeColumns));
            list.finishRow();
        }
    }
}

}  // namespace kelvra
