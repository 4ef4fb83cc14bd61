#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "panes/FileEntry.h"
#include "panes/RowIcons.h"

namespace kelvra {

class FileEntryList;

// Key-state bits of a mouse click that clickRow looks at.
inline constexpr std::uint16_t kClickShift = 0x0004;
inline constexpr std::uint16_t kClickCtrl = 0x0008;

// The view fields of a displayed list, kept up to date by the pane view that shows it.
struct ListViewState {
    std::int32_t clientWidth = 1600;
    std::int32_t clientHeight = 1200;
    std::int32_t visibleColumns = 200;  // 1 to 200
    std::int32_t visibleRows = 0;       // 1 to capacity; capacity after construction
    std::int32_t hScrollPos = 0;
    std::int32_t vScrollPos = 0;
    std::int32_t hScrollMax = 0;
    std::int32_t vScrollMax = 0;
    bool inactive = false;         // the owning window is not the active child window
    bool paintSuppressed = false;  // set during a blank repaint
};

// The window half of a displayed list. The list calls it while it is filled and emptied; a
// scratch list never does, and a displayed list with no view attached simply skips these calls.
class ListView {
  public:
    virtual ~ListView() = default;
    // Pixel height of one row (the frame's RowHeight); at least 1.
    virtual std::int32_t rowHeight() const = 0;
    // Recomputes the scroll ranges from the list and clamps its scroll positions into them.
    virtual void updateScrollRanges(FileEntryList& list) = 0;
    // Invalidates the whole client area with erasing and paints it at once without rows, so the
    // window shows empty while its new contents are fetched.
    virtual void blankRepaint(FileEntryList& list) = 0;
};

// The rows one volume window shows (a displayed list) or that a file operation collects (a
// scratch list). A listing resets the list, writes each row with appendText (then, for a file,
// setFillRowSize) and finishRow, and sorts once; afterwards rows are read, selected or renamed.
//
// The row being written (the fill row) is always the row at index rowCount(). Storage grows in
// steps of the initial capacity once the list is more than three quarters full, and returns to
// the initial capacity on reset. Without storage (memory could not be had) every operation does
// nothing and every query answers as for an empty list. Row indices are valid from 0 to
// rowCount() - 1; other indices get the answers of an empty row.
class FileEntryList {
  public:
    static constexpr std::int32_t kDisplayedCapacity = 250;
    static constexpr std::int32_t kScratchCapacity = 100;
    static constexpr std::int32_t kNoStorageLimit = std::numeric_limits<std::int32_t>::max() - 1;

    // `storageLimit` caps the capacity the list may ever reach: a block larger than that counts
    // as memory that could not be obtained.
    explicit FileEntryList(bool displayed, std::int32_t storageLimit = kNoStorageLimit);

    bool displayed() const { return displayed_; }
    bool hasStorage() const { return !rows_.empty(); }
    std::int32_t capacity() const { return capacity_; }
    std::int32_t initialCapacity() const {
        return displayed_ ? kDisplayedCapacity : kScratchCapacity;
    }

    // The view that shows a displayed list; nullptr to detach. Ignored for a scratch list.
    void setView(ListView* view) { view_ = view; }

    // Empties the list and returns it to its initial capacity; a displayed list shows empty.
    void resetList();
    // Writes the fill row's kind, colour and text. The text is cut at a NUL and to the room
    // left after the icon indent (199 - indent characters in a displayed list, 199 in a scratch
    // list). Does nothing when the text is empty or the list is full.
    void appendText(std::string_view text, RowCode code);
    // Stores the size in the fill row when it is a File row.
    void setFillRowSize(std::uint32_t size);
    // Completes the fill row (a row given no text stays Empty) and grows the storage if needed.
    void finishRow();
    // Copies a whole row into the fill row, then finishRow.
    void appendEntry(const FileEntry& entry);
    // Orders the finished rows by kind (unsigned), then by name with compareNoCase; rows that
    // compare equal keep their order.
    void sortEntries();

    std::int32_t rowCount() const { return rowCount_; }
    std::int32_t fillLength() const { return fillLength_; }
    std::int16_t widestRow() const { return widestRow_; }
    std::int32_t anchorRow() const { return anchorRow_; }
    bool isValidIndex(std::int32_t index) const { return index >= 0 && index < rowCount_; }

    RowKind kindAt(std::int32_t index) const;
    std::uint32_t sizeAt(std::int32_t index) const;  // File rows only, else 0
    std::string nameAt(std::int32_t index) const;
    // Replaces a finished row's name, cut at a NUL and to 199 characters.
    void setNameAt(std::int32_t index, std::string_view text);
    bool isSelectedAt(std::int32_t index) const;
    FileEntry entryAt(std::int32_t index) const;
    bool anySelected() const;
    // Selects or deselects every finished Folder and File row; forgets the anchor.
    void setAllSelected(bool value);
    // One click on a row with the key-state flags (kClickShift, kClickCtrl); returns whether the
    // row is selected afterwards. Rows that are neither Folder nor File are not clickable.
    bool clickRow(std::int32_t index, std::uint16_t keyFlags);
    // Length of the name plus the row's icon indent; 0 for an invalid index.
    std::int32_t displayWidth(std::int32_t index) const;

    std::int32_t topRow() const { return hasStorage() ? viewState_.vScrollPos : 0; }
    void setInactive(bool inactive) { viewState_.inactive = inactive; }
    bool inactive() const { return viewState_.inactive; }
    ListViewState& viewState() { return viewState_; }
    const ListViewState& viewState() const { return viewState_; }

    const RowIconSet& icons() const { return icons_; }
    const BitmapInfo& icon(RowIcon which) const { return icons_[static_cast<std::size_t>(which)]; }

  private:
    bool obtainStorage(std::int32_t capacity);
    bool isFull() const { return rowCount_ >= capacity_ - 1; }
    void recomputeVisibleRows();
    void grow();

    bool displayed_;
    std::int32_t storageLimit_;
    std::vector<FileEntry> rows_;  // capacity_ + 1 rows (the last a spare never counted)
    std::int32_t capacity_ = 0;
    std::int32_t rowCount_ = 0;
    std::int32_t fillLength_ = 0;
    std::int16_t widestRow_ = 0;
    std::int32_t anchorRow_ = -1;
    ListViewState viewState_;
    ListView* view_ = nullptr;
    RowIconSet icons_;
};

}  // namespace kelvra
