/*
 * Maps each row icon to the name of its embedded BMP file and parses all ten into a set indexed by
 * the icon's enum value.
 */
#include "panes/RowIcons.h"

#include "resources/EmbeddedResources.h"

namespace kelvra {

std::string_view rowIconFileName(RowIcon icon) {
    switch (icon) {
        case RowIcon::Path:
            return "row_path.bmp";
        case RowIcon::PathInactive:
            return "row_path_inactive.bmp";
        case RowIcon::Drive:
            return "row_drive.bmp";
        case RowIcon::DriveInactive:
            return "row_drive_inactive.bmp";
        case RowIcon::Folder:
            return "row_folder.bmp";
        case RowIcon::FolderSelected:
            return "row_folder_selected.bmp";
        case RowIcon::FolderInactive:
            return "row_folder_inactive.bmp";
        case RowIcon::File:
            return "row_file.bmp";
        case RowIcon::FileSelected:
            return "row_file_selected.bmp";
        case RowIcon::FileInactive:
            return "row_file_inactive.bmp";
    }
    // Reached only for a value outside the enum, and gives an empty name.
    return {};
}

RowIconSet loadRowIcons() {
    RowIconSet icons;
    // Depends on the enum values running 0 to 9 in the same order as the array slots.
    for (std::size_t i = 0; i < kRowIconCount; ++i) {
        icons[i] = parseBitmap(embeddedResource(rowIconFileName(static_cast<RowIcon>(i))));
    }
    return icons;
}

}  // namespace kelvra
