/*
 * Builds the progress text: a 20-cell bar, the done/total count, then the current path. When the
 * width runs short, the path is cut from the left behind "...".
 */
#include "cli/ProgressLine.h"

#include <algorithm>

namespace kelvra::cli {

namespace {

constexpr std::size_t kBarWidth = 20;
constexpr std::string_view kCutMark = "...";

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string progressLine(std::uint32_t done, std::uint32_t total, std::string_view path,
                         std::size_t width) {
    // Worked in 64 bits so done*20 cannot overflow, and capped at 20 cells. A total of 0 shows a
    // full bar. Example: 3 of 8 gives 60/8 = 7 cells.
    const std::size_t filled = total == 0
                                   ? kBarWidth
                                   : static_cast<std::size_t>(std::min<std::uint64_t>(
                                         kBarWidth, std::uint64_t{done} * kBarWidth / total));
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                       "] " + std::to_string(done) + "/" + std::to_string(total) + " ";
    // When the bar and count alone exceed the width, they are cut and no path is shown.
    if (line.size() >= width) {
        return line.substr(0, width);
    }
    const std::size_t room = width - line.size();
    if (path.size() <= room) {
        return line.append(path);
    }
    // With 3 columns or fewer left, "..." would leave no room for any of the path.
    if (room <= kCutMark.size()) {
        return line;
    }
    // Keeps the last room-3 bytes: with 10 columns left, a 30-byte path keeps bytes 23 to 29 after
    // "...". Stepping forward only shortens it.
    std::size_t start = path.size() - (room - kCutMark.size());
    // Never start in the middle of a multi-byte character.
    while (start < path.size() && isContinuationByte(path[start])) {
        ++start;
    }
    return line.append(kCutMark).append(path.substr(start));
}

}  // namespace kelvra::cli
