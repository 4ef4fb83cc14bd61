/*
 * Fills a FileEntryList either with one PC folder's entries or with the PC's drive letters, and
 * wraps that work in the busy cursor for the PC window. A folder listing first writes the Path
 * row, then walks a FolderSearch over the path that pcSearchPath builds, adds folder and file
 * rows, and sorts them once at the end. The drive listing asks the DriveTable about each letter
 * from A to Z in turn. Both listings begin with resetList, and each row is closed by finishRow
 * after its text (and, for files, its size).
 */
#include "panes/PcListing.h"

#include "shell/BusyState.h"
#include "shell/ProgramState.h"

namespace kelvra {

namespace {

// Longest search path and longest volume label (their buffers hold 260 and 256 bytes).
constexpr std::size_t kMaxSearchPath = 259;
constexpr std::size_t kMaxVolumeLabel = 255;

bool isDotName(std::string_view name) {
    return name == "." || name == "..";
}

// A non-folder entry is listed only if it is read-only, is archive, or equals exactly the Normal
// value; an entry that has only other bits set is skipped.
bool listsAsFile(std::uint32_t attributes) {
    return (attributes & FileAttribute::ReadOnly) != 0 ||
           (attributes & FileAttribute::Archive) != 0 || attributes == FileAttribute::Normal;
}

}  // namespace

std::string pcSearchPath(std::string_view folder, std::string_view pattern) {
    std::string path(folder);
    // An empty folder also gets the backslash, so an empty folder with pattern "*" gives "\*".
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    path += pattern;
    return path;
}

void listPcFolder(FileEntryList& list, const DriveTable& drives, std::string_view folder,
                  std::string_view filter, bool useFilter, bool& stopRequested) {
    list.resetList();
    const std::string_view pattern = useFilter && !filter.empty() ? filter : "*";
    const std::string searchPath = pcSearchPath(folder, pattern);
    list.appendText(searchPath, kRowCodePath);
    list.finishRow();

    // A search path that does not fit the path buffers is not searched at all: with a cut
    // pattern it would list entries the pattern does not name.
    FolderSearch search;
    FoundEntry entry;
    bool found = searchPath.size() <= kMaxSearchPath && search.findFirst(drives, searchPath, entry);
    // findNext overwrites entry with the next match, and the loop ends when it returns false.
    while (found) {
        if ((entry.attributes & FileAttribute::Directory) != 0) {
            if (!isDotName(entry.name)) {
                list.appendText(entry.name, kRowCodeFolder);
                list.finishRow();
            }
        } else if (listsAsFile(entry.attributes) && !isDotName(entry.name)) {
            list.appendText(entry.name, kRowCodeFile);
            // Only the low 32 bits of the size are kept: a 5 GiB file (0x140000000 bytes) is
            // recorded as 0x40000000.
            list.setFillRowSize(static_cast<std::uint32_t>(entry.size & 0xFFFFFFFFu));
            list.finishRow();
        }
        found = search.findNext(entry);
    }

    // Rows are sorted only once all of them have been appended.
    list.sortEntries();
    stopRequested = true;
}

void listPcDrives(FileEntryList& list, const DriveTable& drives) {
    list.resetList();
    std::string root = "A:\\";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // One string is reused for every letter; only its first character changes, so "A:\"
        // becomes "B:\" and so on.
        root[0] = letter;
        std::string label;
        switch (drives.driveType(root)) {
            case DriveType::NoRootDir:
                // A letter with no root directory gets no row at all.
                continue;
            case DriveType::Removable:
                // Not asked for its label, so that an empty drive causes no delay.
                label = "Removeable Media";
                break;
            default:
                // A failed volume query gives an empty label, and any label is cut to 255
                // characters.
                label = drives.volumeLabel(root).value_or("").substr(0, kMaxVolumeLabel);
                break;
        }
        std::string text = "[";
        text += letter;
        text += ":] ";
        text += label;
        list.appendText(text, kRowCodeDrive);
        list.finishRow();
    }
}

void refreshPcWindow(ProgramState& state, UserInterface& ui, std::string_view path) {
    setBusyCursor(state, ui);
    if (!path.empty()) {
        listPcFolder(state.pcList, state.pcFiles.drives(), path, state.fileFilter, true,
                     state.stopRequested);
    } else {
        listPcDrives(state.pcList, state.pcFiles.drives());
    }
    setIdleCursor(state, ui);
    state.stopRequested = true;
}

}  // namespace kelvra
