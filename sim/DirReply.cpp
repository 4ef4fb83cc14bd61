/*
 * Builds the reply to a folder listing. selectEntries filters and orders the host entries.
 * formatDirReply then puts the entry count first, one field per entry made by longNameField for
 * family Three or shortNameField for the others, and the free-byte trailer last. Times show in the
 * host's local time zone.
 */
#include "DirReply.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "NameRules.h"
#include "platform/PcFileSystem.h"

namespace kelvra::sim {

namespace {

std::tm localTime(std::int64_t seconds) {
    const auto value = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&value, &parts);
    return parts;
}

std::string padRight(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) {
        out.append(width - out.size(), ' ');
    }
    return out;
}

std::string padLeft(std::string_view text, std::size_t width) {
    std::string out;
    if (text.size() < width) {
        out.assign(width - text.size(), ' ');
    }
    out.append(text);
    return out;
}

// The two formats used here give 15 and 16 characters, well inside the 31 the buffer leaves before
// its terminator.
std::string formatTime(const char* format, std::int64_t seconds) {
    const std::tm parts = localTime(seconds);
    char text[32] = {};
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

bool isDots(std::string_view name) {
    return name == "." || name == "..";
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::string shortNameField(const HostEntry& entry) {
    std::string_view base = entry.name;
    std::string_view extension;
    // The dot names stay whole in the base column. Any other name splits at its first dot, so
    // "A.B.C" gives base "A" and extension "B.C", and a name with no dot gets a blank extension.
    if (!isDots(entry.name)) {
        const std::size_t dot = base.find('.');
        if (dot != std::string_view::npos) {
            extension = base.substr(dot + 1);
            base = base.substr(0, dot);
        }
    }
    // For "TRACE1.S2P" of 48213 bytes this gives "TRACE1" padded to 8, a space, "S2P", a space,
    // then the size padded left to 10, so its last digit lands in column 22.
    std::string field = padRight(base, 8) + " " + padRight(extension, 3) + " ";
    field += entry.folder ? std::string("<DIR>     ") : padLeft(std::to_string(entry.size), 10);
    field += " " + formatTime("%m-%d-%y  %H:%M", entry.modified);
    return field;
}

std::string longNameField(const HostEntry& entry) {
    std::string field = formatTime("%Y-%m-%d %H:%M", entry.modified);
    // The date and time fill columns 0-15, so the marker or its nine spaces take 16-24, and the 13
    // size columns follow for files and folders alike.
    field += entry.folder ? "  <DIR>  " : "         ";
    field += entry.folder ? std::string(13, ' ') : padLeft(std::to_string(entry.size), 13);
    field += " " + entry.name;
    return field;
}

std::vector<HostEntry> selectEntries(Family family, std::vector<HostEntry> entries,
                                     std::string_view pattern, bool withDots,
                                     std::int64_t folderModified) {
    // "*.*" becomes "*" so that names without a dot, "." and ".." among them, match too.
    const std::string_view effective = pattern == "*.*" ? std::string_view("*") : pattern;
    std::vector<HostEntry> shown;
    if (withDots) {
        for (const char* dots : {".", ".."}) {
            if (matchesPattern(effective, dots)) {
                shown.push_back(HostEntry{dots, true, 0, folderModified});
            }
        }
    }
    const std::size_t firstReal = shown.size();
    for (HostEntry& entry : entries) {
        if (nameAllowed(family, entry.name) && matchesPattern(effective, entry.name)) {
            shown.push_back(std::move(entry));
        }
    }
    // Sorting starts after the dot entries, so they keep their place in front. Names equal but for
    // case fall back to byte order, which makes "Data" come before "data".
    std::stable_sort(shown.begin() + static_cast<std::ptrdiff_t>(firstReal), shown.end(),
                     [](const HostEntry& a, const HostEntry& b) {
                         if (a.folder != b.folder) {
                             return a.folder;
                         }
                         const std::string la = lowerAscii(a.name);
                         const std::string lb = lowerAscii(b.name);
                         return la != lb ? la < lb : a.name < b.name;
                     });
    return shown;
}

std::string formatDirReply(Family family, const std::vector<HostEntry>& shown,
                           std::uint64_t freeBytes) {
    // The count includes the dot entries; an empty listing gives "0," then the trailer.
    std::string reply = std::to_string(shown.size());
    reply += ',';
    for (const HostEntry& entry : shown) {
        reply += family == Family::Three ? longNameField(entry) : shortNameField(entry);
        reply += ',';
    }
    reply += std::to_string(freeBytes) + " bytes free";
    return reply;
}

}  // namespace kelvra::sim
