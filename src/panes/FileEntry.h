#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvra {

// What a row of a file list is. The numbers are the sort keys: rows order by them as unsigned
// 16-bit values, so a folder listing shows its Path row, then folders, then files.
enum class RowKind : std::uint16_t {
    Drive = 0x0100,
    Path = 0x0200,
    Folder = 0x0400,
    File = 0x0800,
    Empty = 0x8000,  // never written since the last reset, or finished without text
};

// A row is written with a row code: the kind in the high byte (code AND 0x7F00), the text colour
// (an index into the pane palette) in the low byte (code AND 0x00FF). Listings use only these.
using RowCode = std::uint16_t;
inline constexpr RowCode kRowCodeDrive = 0x0104;
inline constexpr RowCode kRowCodePath = 0x0205;
inline constexpr RowCode kRowCodeFolder = 0x0403;
inline constexpr RowCode kRowCodeFile = 0x0801;

inline constexpr RowKind rowKindOf(RowCode code) {
    return static_cast<RowKind>(code & 0x7F00);
}
inline constexpr std::int16_t colorIndexOf(RowCode code) {
    return static_cast<std::int16_t>(code & 0x00FF);
}

// Longest row text; longer texts are cut.
inline constexpr std::size_t kMaxRowText = 199;

// Columns a displayed row reserves in front of its name for the icon.
inline constexpr std::int32_t iconIndent(RowKind kind) {
    switch (kind) {
        case RowKind::Drive:
            return 4;
        case RowKind::Path:
        case RowKind::Folder:
        case RowKind::File:
            return 3;
        default:
            return 0;
    }
}

// One row. The defaults are those of an empty row.
struct FileEntry {
    bool selected = false;
    std::int16_t colorIndex = 1;
    RowKind kind = RowKind::Empty;
    std::uint32_t size = 0;  // File rows only: the size in bytes (its low 32 bits)
    std::string name;        // at most kMaxRowText characters

    bool operator==(const FileEntry&) const = default;
};

}  // namespace kelvra
