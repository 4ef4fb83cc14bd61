#include "panes/SortEntries.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvra {

namespace {

// Every byte folded ('a'..'z' to upper case) and read as a signed 8-bit value; a table, since
// the sort of a large folder makes millions of these comparisons.
constexpr std::array<std::int8_t, 256> kFolded = [] {
    std::array<std::int8_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const int folded = (byte >= 'a' && byte <= 'z') ? byte - 'a' + 'A' : byte;
        table[static_cast<std::size_t>(byte)] = static_cast<std::int8_t>(folded);
    }
    return table;
}();

int foldedSigned(char c) {
    return kFolded[static_cast<unsigned char>(c)];
}

}  // namespace

int compareNoCase(std::string_view a, std::string_view b) {
    // The end of a name reads as 0, so a name that is a prefix of another compares like a text
    // followed by its terminating NUL.
    for (std::size_t i = 0;; ++i) {
        const int ca = i < a.size() ? foldedSigned(a[i]) : 0;
        const int cb = i < b.size() ? foldedSigned(b[i]) : 0;
        if (ca != cb) {
            return ca - cb;
        }
        if (ca == 0) {
            return 0;
        }
    }
}

void sortRows(std::span<FileEntry> rows) {
    // A stable sort by (kind, folded name) gives exactly the order of a neighbour-exchanging
    // sort that swaps only rows strictly out of order, at O(n log n) cost.
    std::stable_sort(rows.begin(), rows.end(), [](const FileEntry& x, const FileEntry& y) {
        const auto kx = static_cast<std::uint16_t>(x.kind);
        const auto ky = static_cast<std::uint16_t>(y.kind);
        if (kx != ky) {
            return kx < ky;
        }
        return compareNoCase(x.name, y.name) < 0;
    });
}

}  // namespace kelvra
