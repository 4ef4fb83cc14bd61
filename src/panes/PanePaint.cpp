/*
 * Maps colour indices to palette colours, row kinds to icons, and a list's visible rows to
 * RowPaint records that PaneWidget draws. planRows reads the list's view state (scroll positions,
 * visible row count, inactive flag) and places each row on a grid of row height by character
 * width. It picks each row's icon with iconFor.
 */
#include "panes/PanePaint.h"

#include <algorithm>

namespace kelvra {

Rgb paneColor(int index) {
    // Both negative indices and indices of 13 or more fall back to the text colour.
    if (index < 0 || index >= static_cast<int>(kPanePalette.size())) {
        return kPanePalette[kColorText];
    }
    return kPanePalette[static_cast<std::size_t>(index)];
}

std::optional<RowIcon> iconFor(RowKind kind, bool selected, bool inactive) {
    switch (kind) {
        case RowKind::Path:
            return inactive ? RowIcon::PathInactive : RowIcon::Path;
        case RowKind::Drive:
            return inactive ? RowIcon::DriveInactive : RowIcon::Drive;
        case RowKind::Folder:
            if (inactive) {
                return RowIcon::FolderInactive;
            }
            return selected ? RowIcon::FolderSelected : RowIcon::Folder;
        case RowKind::File:
            if (inactive) {
                return RowIcon::FileInactive;
            }
            return selected ? RowIcon::FileSelected : RowIcon::File;
        // Kinds not listed, such as Empty, get no icon.
        default:
            return std::nullopt;
    }
}

std::vector<RowPaint> planRows(const FileEntryList& list, std::int32_t rowHeight,
                               std::int32_t charWidth) {
    std::vector<RowPaint> rows;
    // Returns an empty plan when the list is not displayed or has no storage.
    if (!list.displayed() || !list.hasStorage()) {
        return rows;
    }
    const ListViewState& v = list.viewState();
    const std::int32_t first = v.vScrollPos;
    // The end is capped at rowCount. For example, vScrollPos 10, visibleRows 5 and rowCount 100
    // plan rows 10 to 15, six rows in all.
    const std::int32_t end = std::min(list.rowCount(), v.vScrollPos + v.visibleRows + 1);
    for (std::int32_t r = first; r < end; ++r) {
        const FileEntry entry = list.entryAt(r);
        if (entry.name.empty()) {
            continue;
        }
        RowPaint paint;
        paint.row = r;
        paint.top = (r - first) * rowHeight;
        paint.highlighted = !v.inactive && entry.selected;
        // In an inactive window every row is grey, whatever the entry's own colour.
        paint.textColor = v.inactive ? kColorInactive : entry.colorIndex;
        paint.indentColumns = iconIndent(entry.kind);
        // The horizontal scroll shifts both edges left by whole character cells. For example, an
        // indent of 2, hScrollPos 1 and charWidth 8 give indentX −8 and nameX 8, and the name
        // "abc" then ends the highlight at 32.
        paint.indentX = -v.hScrollPos * charWidth;
        paint.nameX = (paint.indentColumns - v.hScrollPos) * charWidth;
        paint.highlightRight =
            paint.nameX + static_cast<std::int32_t>(entry.name.size()) * charWidth;
        paint.name = entry.name;
        // The icon sits at x 0 inside the indent cells, so it is planned only while those cells
        // are fully in view.
        if (v.hScrollPos == 0) {
            paint.icon = iconFor(entry.kind, entry.selected, v.inactive);
        }
        rows.push_back(std::move(paint));
    }
    return rows;
}

}  // namespace kelvra
