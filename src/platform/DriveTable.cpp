/*
 * Maps drive letters to host folders and turns paths of the form "X:\a\b" into absolute host paths
 * and back. fromMounts builds the table: C is the host root, H the home folder when one is known,
 * and each removable mount point in the mount table text takes the next free letter from D onward.
 * add keeps the mappings sorted by letter with at most one per letter, and find, driveType,
 * volumeLabel, toHost and toPc all read that list. toHost appends the PC names to the letter's
 * host folder, while toPc picks the mapping whose host folder is the deepest whole-name prefix of
 * the host path.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/PcFileSystem.h"

namespace kelvra {

namespace {

// Shifts only ASCII a to z, so the result does not depend on the locale; every other byte comes
// back unchanged.
char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The drive letter of a path that starts with "%c:\", upper case; 0 when it does not.
char leadingLetter(std::string_view pcPath) {
    // "C:" alone is too short and gives 0; "c:\x" passes and gives 'C'.
    if (pcPath.size() < 3 || pcPath[1] != ':' || pcPath[2] != '\\') {
        return 0;
    }
    const char letter = upperAscii(pcPath[0]);
    return (letter >= 'A' && letter <= 'Z') ? letter : 0;
}

// Splits an absolute host path into its names; repeated slashes are tolerated, "." and ".."
// are not (the caller could not tell where such a path really ends up).
std::optional<std::vector<std::string_view>> hostComponents(std::string_view hostPath) {
    if (hostPath.empty() || hostPath.front() != '/') {
        return std::nullopt;
    }
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // Empty names from repeated or trailing slashes are skipped: "/a//b/" gives {"a", "b"}, and
    // "/" gives an empty list, which stands for the root.
    while (start < hostPath.size()) {
        std::size_t end = hostPath.find('/', start);
        if (end == std::string_view::npos) {
            end = hostPath.size();
        }
        const std::string_view name = hostPath.substr(start, end - start);
        if (name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        if (!name.empty()) {
            names.push_back(name);
        }
        start = end + 1;
    }
    return names;
}

std::string normalizedFolder(std::string_view folder) {
    // A lone "/" is kept so the root stays the root; "/home/u//" becomes "/home/u".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    return std::string(folder);
}

std::string lastName(std::string_view folder) {
    const std::size_t slash = folder.rfind('/');
    // "/media/usb" gives "usb"; the root "/" gives an empty name.
    return std::string(slash == std::string_view::npos ? folder : folder.substr(slash + 1));
}

// The mount table writes blanks, tabs, newlines and backslashes in paths as three octal digits.
std::string decodeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Decodes only when three octal digits really follow, e.g. "\040" gives (0<<6)|(4<<3)|0 =
        // 32, a blank; any other backslash is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) |
                                         (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The mount point (second field) of one mount table line; empty when the line has none.
std::string mountPointOf(std::string_view line) {
    // Fields are split at single blanks, so "dev /media/usb ext4 rw" gives "/media/usb"; a line
    // without a blank gives an empty string, which no removable base matches.
    const std::size_t first = line.find(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t end = line.find(' ', first + 1);
    if (end == std::string_view::npos) {
        end = line.size();
    }
    return decodeMountField(line.substr(first + 1, end - first - 1));
}

bool isRemovableMountPoint(std::string_view mountPoint) {
    for (std::string_view base : {"/media/", "/run/media/", "/mnt/"}) {
        // The size test requires a name after the base, so "/mnt/" itself never counts as a
        // removable drive.
        if (mountPoint.size() > base.size() && mountPoint.substr(0, base.size()) == base) {
            return true;
        }
    }
    return false;
}

std::string readProcText(const char* path) {
    std::string text;
    // The unique_ptr closes the file on every return; reading runs until fread gives 0, so the
    // length need not be known first. A file that cannot be opened gives empty text, and the table
    // then holds only C and H.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "re"),
                                                               &std::fclose);
    if (!file) {
        return text;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, got);
    }
    return text;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // HOME is used only when it is absolute; otherwise the password entry is tried, and with
    // neither the empty result means no H drive.
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return entry->pw_dir;
    }
    return {};
}

}  // namespace

bool isDriveRoot(std::string_view pcPath) {
    // Only the bare root "E:\" qualifies; "E:\x" and "E:" do not.
    return pcPath.size() == 3 && leadingLetter(pcPath) != 0;
}

DriveTable DriveTable::systemDefault() {
    return fromMounts(homeFolder(), readProcText("/proc/self/mounts"));
}

DriveTable DriveTable::fromMounts(std::string_view homeFolder, std::string_view mountsText) {
    DriveTable table;
    // Drive C always maps to the host root, with an empty label.
    table.add({'C', "/", DriveType::Fixed, "", true});
    if (!homeFolder.empty() && homeFolder.front() == '/') {
        const std::string home = normalizedFolder(homeFolder);
        table.add({'H', home, DriveType::Fixed, lastName(home), true});
    }
    // Keeps a mount point that the table lists twice from taking two letters.
    std::vector<std::string> seen;
    char letter = 'D';
    std::size_t start = 0;
    while (start < mountsText.size()) {
        std::size_t end = mountsText.find('\n', start);
        if (end == std::string_view::npos) {
            end = mountsText.size();
        }
        const std::string mountPoint =
            normalizedFolder(mountPointOf(mountsText.substr(start, end - start)));
        // The start moves on before any continue, so skipped lines still advance the scan.
        start = end + 1;
        if (!isRemovableMountPoint(mountPoint) ||
            std::find(seen.begin(), seen.end(), mountPoint) != seen.end()) {
            continue;
        }
        seen.push_back(mountPoint);
        // letter persists across lines and skips letters already taken: with C and H present the
        // first four removable mounts get D, E, F and G, and the fifth gets I.
        while (letter <= 'Z' && table.find(letter) != nullptr) {
            ++letter;
        }
        if (letter > 'Z') {
            break;
        }
        table.add({letter, mountPoint, DriveType::Removable, lastName(mountPoint), true});
    }
    return table;
}

void DriveTable::add(DriveMapping mapping) {
    mapping.letter = upperAscii(mapping.letter);
    // A letter outside A to Z, or a host folder that is not absolute or contains "." or "..",
    // drops the mapping without any report.
    if (mapping.letter < 'A' || mapping.letter > 'Z' || !hostComponents(mapping.hostFolder)) {
        return;
    }
    mapping.hostFolder = normalizedFolder(mapping.hostFolder);
    // The first mapping at or after the new letter is where it belongs: an equal letter is
    // replaced, otherwise the new one is inserted before it, keeping the list sorted and free of
    // duplicates.
    const auto at = std::find_if(mappings_.begin(), mappings_.end(),
                                 [&](const DriveMapping& m) { return m.letter >= mapping.letter; });
    if (at != mappings_.end() && at->letter == mapping.letter) {
        *at = std::move(mapping);
    } else {
        mappings_.insert(at, std::move(mapping));
    }
}

const DriveMapping* DriveTable::find(char letter) const {
    // A lookup is case-insensitive, so 'e' finds drive E.
    letter = upperAscii(letter);
    for (const DriveMapping& mapping : mappings_) {
        if (mapping.letter == letter) {
            return &mapping;
        }
    }
    return nullptr;
}

DriveType DriveTable::driveType(std::string_view root) const {
    // A mapping whose host folder is gone or is no folder reads as NoRootDir, so an unmounted
    // drive looks absent.
    const DriveMapping* mapping = isDriveRoot(root) ? find(root[0]) : nullptr;
    if (mapping == nullptr) {
        return DriveType::NoRootDir;
    }
    struct stat info {};
    if (::stat(mapping->hostFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return DriveType::NoRootDir;
    }
    return mapping->type;
}

std::optional<std::string> DriveTable::volumeLabel(std::string_view root) const {
    if (driveType(root) == DriveType::NoRootDir) {
        return std::nullopt;
    }
    // driveType passing means root is "X:\" and its letter is mapped, so find cannot return null
    // here.
    const DriveMapping* mapping = find(root[0]);
    if (!mapping->labelReadable) {
        return std::nullopt;
    }
    return mapping->label;
}

std::optional<std::string> DriveTable::toHost(std::string_view pcPath) const {
    const char letter = leadingLetter(pcPath);
    const DriveMapping* mapping = letter != 0 ? find(letter) : nullptr;
    if (mapping == nullptr) {
        return std::nullopt;
    }
    std::string host = mapping->hostFolder;
    // leadingLetter accepting the path guarantees at least three characters.
    std::string_view rest = pcPath.substr(3);
    if (rest.empty()) {
        return host;
    }
    // Keeps the root from producing "//etc": "C:\etc" becomes "/etc".
    if (host == "/") {
        host.clear();
    }
    while (true) {
        const std::size_t end = rest.find('\\');
        const std::string_view name = rest.substr(0, end);
        // Empty names from "C:\a\\b" or a trailing backslash, and names holding "/" or NUL, are
        // refused because they would change which host path is meant. With H at /home/u,
        // "H:\docs\a.txt" gives "/home/u/docs/a.txt".
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
            return std::nullopt;
        }
        host += '/';
        host += name;
        if (end == std::string_view::npos) {
            return host;
        }
        rest.remove_prefix(end + 1);
    }
}

std::optional<std::string> DriveTable::toPc(std::string_view hostPath) const {
    const auto names = hostComponents(hostPath);
    if (!names) {
        return std::nullopt;
    }
    const DriveMapping* best = nullptr;
    std::size_t bestDepth = 0;
    for (const DriveMapping& mapping : mappings_) {
        const auto folder = hostComponents(mapping.hostFolder);
        if (!folder || folder->size() > names->size() ||
            (best != nullptr && folder->size() <= bestDepth)) {
            continue;
        }
        if (std::equal(folder->begin(), folder->end(), names->begin())) {
            best = &mapping;
            bestDepth = folder->size();
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    std::string pc{best->letter, ':', '\\'};
    for (std::size_t i = bestDepth; i < names->size(); ++i) {
        // A host name containing a backslash cannot be written as a PC name, so the whole path is
        // refused.
        if ((*names)[i].find('\\') != std::string_view::npos) {
            return std::nullopt;
        }
        if (i > bestDepth) {
            pc += '\\';
        }
        pc += (*names)[i];
    }
    return pc;
}

}  // namespace kelvra
