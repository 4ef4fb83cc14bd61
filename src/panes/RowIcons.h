#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "panes/Bitmap.h"

namespace kelvra {

// The ten row icons drawn in front of the rows of a volume window.
enum class RowIcon : std::size_t {
    Path,
    PathInactive,
    Drive,
    DriveInactive,
    Folder,
    FolderSelected,
    FolderInactive,
    File,
    FileSelected,
    FileInactive,
};
inline constexpr std::size_t kRowIconCount = 10;

using RowIconSet = std::array<BitmapInfo, kRowIconCount>;

// File name of an icon among the embedded resources ("row_path.bmp", ...).
std::string_view rowIconFileName(RowIcon icon);

// Parses all ten icons from the embedded BMP files; a missing or damaged one stays invalid.
RowIconSet loadRowIcons();

}  // namespace kelvra
