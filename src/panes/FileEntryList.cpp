/*
 * Keeps file-list rows in a vector of capacity + 1 entries. rowCount_ counts the finished rows,
 * and the fill row at index rowCount_ is written in place by appendText and setFillRowSize, then
 * committed by finishRow. Storage grows in initial-capacity steps once the list passes three
 * quarters full, and resetList shrinks it back. A displayed list with a view has it update its
 * scroll ranges after each finished row and blank-repaint on reset. anchorRow_ carries the last
 * clicked row between clickRow calls for shift ranges; setAllSelected and resetList clear it.
 */
#include "panes/FileEntryList.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>

#include "panes/SortEntries.h"

namespace kelvra {

namespace {

// A text as a row holds it: up to its first NUL (the rest would never be seen) and at most
// `room` characters.
std::string_view cutText(std::string_view text, std::size_t room) {
    // Example: "ab\0cd" with room 1 gives "a".
    text = text.substr(0, text.find('\0'));
    return text.substr(0, room);
}

// Used only on indices already known to be non-negative: checked row indices, rowCount_ and
// capacities.
std::size_t asIndex(std::int32_t index) {
    return static_cast<std::size_t>(index);
}

}  // namespace

FileEntryList::FileEntryList(bool displayed, std::int32_t storageLimit)
    : displayed_(displayed), storageLimit_(storageLimit), icons_(loadRowIcons()) {
    // On failure rows_ stays empty and capacity_ stays 0, so hasStorage is false and every
    // operation does nothing.
    if (!obtainStorage(initialCapacity())) {
        return;
    }
    capacity_ = initialCapacity();
    // Until a view recomputes it, the visible row count is the whole capacity.
    viewState_.visibleRows = capacity_;
}

bool FileEntryList::obtainStorage(std::int32_t capacity) {
    // A capacity over the limit is answered like a failed allocation.
    if (capacity > storageLimit_) {
        return false;
    }
    try {
        // The extra row is the spare past the capacity. rows_ is replaced only once the new block
        // exists.
        std::vector<FileEntry> fresh(asIndex(capacity) + 1);
        rows_.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void FileEntryList::recomputeVisibleRows() {
    std::int32_t rows = capacity_;
    if (displayed_) {
        // Without a view there is no row height; the count it had stays, within the capacity.
        rows = view_ != nullptr
                   ? viewState_.clientHeight / std::max<std::int32_t>(1, view_->rowHeight())
                   : viewState_.visibleRows;
        rows = std::clamp(rows, std::int32_t{1}, capacity_);
    }
    viewState_.visibleRows = rows;
}

void FileEntryList::resetList() {
    if (!hasStorage()) {
        return;
    }
    if (capacity_ != initialCapacity()) {
        // Let go of the grown block before asking for the small one.
        rows_ = std::vector<FileEntry>();
        capacity_ = 0;
        rowCount_ = 0;
        fillLength_ = 0;
        widestRow_ = 0;
        anchorRow_ = -1;
        if (!obtainStorage(initialCapacity())) {
            return;
        }
        capacity_ = initialCapacity();
        recomputeVisibleRows();
    }
    anchorRow_ = -1;
    fillLength_ = 0;
    rowCount_ = 0;
    widestRow_ = 0;
    // At the initial capacity the block is kept and each row is overwritten with the defaults of
    // an empty row.
    std::fill(rows_.begin(), rows_.end(), FileEntry{});
    if (displayed_ && view_ != nullptr) {
        // Ranges are recomputed after clearing, so they reflect zero rows.
        view_->updateScrollRanges(*this);
        view_->blankRepaint(*this);
    }
}

void FileEntryList::appendText(std::string_view text, RowCode code) {
    if (!hasStorage() || isFull()) {
        return;
    }
    text = text.substr(0, text.find('\0'));
    // Text that is empty after the NUL cut writes nothing, and the row stays Empty.
    if (text.empty()) {
        return;
    }
    FileEntry& row = rows_[asIndex(rowCount_)];
    row.kind = rowKindOf(code);
    row.colorIndex = colorIndexOf(code);
    if (displayed_) {
        // The icon indent counts in the row's width but leaves less room for the name.
        const std::size_t indent = static_cast<std::size_t>(iconIndent(row.kind));
        // Example: a File row has indent 3, so room is 196. A 10-character name gives fillLength
        // 13; a 250-character one is cut to 196 and gives fillLength 196.
        const std::size_t room = kMaxRowText - indent;
        row.name = std::string(cutText(text, room));
        fillLength_ = static_cast<std::int32_t>(std::min(text.size() + indent, room));
    } else {
        row.name = std::string(cutText(text, kMaxRowText));
        // In a scratch list the fill length is the name length alone.
        fillLength_ = static_cast<std::int32_t>(row.name.size());
    }
    // widestRow_ is the largest fill length since the last reset; renames do not change it.
    widestRow_ = static_cast<std::int16_t>(std::max<std::int32_t>(widestRow_, fillLength_));
}

void FileEntryList::setFillRowSize(std::uint32_t size) {
    if (!hasStorage()) {
        return;
    }
    FileEntry& row = rows_[asIndex(rowCount_)];
    // Only a row that appendText already marked File keeps a size.
    if (row.kind == RowKind::File) {
        row.size = size;
    }
}

void FileEntryList::finishRow() {
    if (!hasStorage() || isFull()) {
        return;
    }
    // isFull caps rowCount_ at capacity_ - 1, so the fill row and the spare always exist.
    ++rowCount_;
    fillLength_ = 0;
    // The 64-bit product avoids overflow. Example: at capacity 250 the bound is 187, so finishing
    // row 188 grows the list to 500.
    if (rowCount_ > static_cast<std::int32_t>(static_cast<std::int64_t>(capacity_) * 3 / 4)) {
        grow();
    }
    if (displayed_ && view_ != nullptr) {
        view_->updateScrollRanges(*this);
    }
}

void FileEntryList::grow() {
    // 64-bit so the sum cannot overflow. Past the limit, growth is skipped and the list keeps
    // filling to its present capacity.
    const std::int64_t wanted = static_cast<std::int64_t>(capacity_) + initialCapacity();
    if (wanted > storageLimit_) {
        return;
    }
    const std::size_t rows = static_cast<std::size_t>(wanted) + 1;
    try {
        // The block is reserved ahead in doubling steps, so that a long listing moves its rows
        // a logarithmic number of times while the capacity still grows in fixed steps.
        if (rows_.capacity() < rows) {
            rows_.reserve(std::max(rows, rows_.capacity() * 2));
        }
        rows_.resize(rows);
    } catch (const std::bad_alloc&) {
        try {
            // When the doubled block cannot be had, the exact size is tried once.
            rows_.reserve(rows);
            rows_.resize(rows);
        } catch (const std::bad_alloc&) {
            return;  // a failed growth is silent: the list fills up at its present capacity
        }
    }
    // The capacity changes only after the resize succeeded.
    capacity_ = static_cast<std::int32_t>(wanted);
    recomputeVisibleRows();
}

void FileEntryList::appendEntry(const FileEntry& entry) {
    if (!hasStorage() || isFull()) {
        return;
    }
    FileEntry& row = rows_[asIndex(rowCount_)];
    // The whole row is copied, its selection flag included; only the name is cut.
    row = entry;
    row.name = std::string(cutText(entry.name, kMaxRowText));
    finishRow();
}

void FileEntryList::sortEntries() {
    if (!hasStorage()) {
        return;
    }
    // Only finished rows are sorted; the fill row and the spare stay where they are.
    sortRows(std::span<FileEntry>(rows_.data(), asIndex(rowCount_)));
}

RowKind FileEntryList::kindAt(std::int32_t index) const {
    return isValidIndex(index) ? rows_[asIndex(index)].kind : RowKind::Empty;
}

std::uint32_t FileEntryList::sizeAt(std::int32_t index) const {
    if (!isValidIndex(index) || rows_[asIndex(index)].kind != RowKind::File) {
        return 0;
    }
    return rows_[asIndex(index)].size;
}

std::string FileEntryList::nameAt(std::int32_t index) const {
    return isValidIndex(index) ? rows_[asIndex(index)].name : std::string();
}

void FileEntryList::setNameAt(std::int32_t index, std::string_view text) {
    if (isValidIndex(index)) {
        rows_[asIndex(index)].name = std::string(cutText(text, kMaxRowText));
    }
}

bool FileEntryList::isSelectedAt(std::int32_t index) const {
    return isValidIndex(index) && rows_[asIndex(index)].selected;
}

FileEntry FileEntryList::entryAt(std::int32_t index) const {
    return isValidIndex(index) ? rows_[asIndex(index)] : FileEntry{};
}

bool FileEntryList::anySelected() const {
    // Without storage rowCount_ is 0, so the range is empty.
    return std::any_of(rows_.begin(), rows_.begin() + rowCount_,
                       [](const FileEntry& row) { return row.selected; });
}

void FileEntryList::setAllSelected(bool value) {
    if (!hasStorage()) {
        return;
    }
    for (std::int32_t i = 0; i < rowCount_; ++i) {
        FileEntry& row = rows_[asIndex(i)];
        // Drive, Path and Empty rows are never selected.
        if (row.kind == RowKind::Folder || row.kind == RowKind::File) {
            row.selected = value;
        }
    }
    anchorRow_ = -1;
}

bool FileEntryList::clickRow(std::int32_t index, std::uint16_t keyFlags) {
    if (!isValidIndex(index)) {
        return false;
    }
    FileEntry& row = rows_[asIndex(index)];
    if (row.kind != RowKind::Folder && row.kind != RowKind::File) {
        return false;
    }
    const bool shift = (keyFlags & kClickShift) != 0;
    const bool ctrl = (keyFlags & kClickCtrl) != 0;
    // Shift alone extends from the anchor, Ctrl alone toggles, and neither or both selects this
    // row; no case clears rows outside the range.
    if (shift && !ctrl) {
        if (anchorRow_ == -1) {
            // Without an anchor, the selection becomes this row alone.
            setAllSelected(false);
            row.selected = true;
        } else {
            // The range holds only Folder and File rows, as the anchor is always one of them
            // and a sorted listing keeps the Path row in front; the test below keeps it so.
            const std::int32_t first = std::max(std::min(anchorRow_, index), std::int32_t{0});
            const std::int32_t last = std::min(std::max(anchorRow_, index), rowCount_ - 1);
            // Example: anchor 5 and a click on row 2 select rows 2 to 5, and other selected rows
            // stay selected.
            for (std::int32_t i = first; i <= last; ++i) {
                FileEntry& other = rows_[asIndex(i)];
                if (other.kind == RowKind::Folder || other.kind == RowKind::File) {
                    other.selected = true;
                }
            }
        }
    } else if (ctrl && !shift) {
        row.selected = !row.selected;
    } else {
        row.selected = true;
    }
    // The anchor moves to the clicked row in every accepted case, a Ctrl toggle-off included.
    anchorRow_ = index;
    return row.selected;
}

std::int32_t FileEntryList::displayWidth(std::int32_t index) const {
    if (!isValidIndex(index)) {
        return 0;
    }
    const FileEntry& row = rows_[asIndex(index)];
    // Example: a Drive row named "C:" is 2 + 4 = 6 columns wide.
    return static_cast<std::int32_t>(row.name.size()) + iconIndent(row.kind);
}

}  // namespace kelvra
