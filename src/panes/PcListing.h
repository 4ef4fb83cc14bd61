#pragma once

#include <string>
#include <string_view>

#include "panes/FileEntryList.h"
#include "platform/PcFileSystem.h"

namespace kelvra {

struct ProgramState;
class UserInterface;

// The text a folder listing searches with and shows in its Path row: the folder, a backslash
// unless the folder already ends in one, then the pattern ("C:\" gives "C:\*", "C:\data" gives
// "C:\data\*").
std::string pcSearchPath(std::string_view folder, std::string_view pattern);

// Lists one PC folder into `list`: the Path row with the search path, then the sub-folders and
// the files (read-only, archive or plain normal ones; "." and ".." never), sorted. The pattern is
// `filter` when `useFilter` is set and the filter is not empty, else "*"; walks over folder
// trees pass useFilter false so that they see every entry. A folder that cannot be enumerated,
// or whose search path would be longer than 259 characters, lists its Path row alone. Sets
// `stopRequested` at the end: no operation is running any more.
void listPcFolder(FileEntryList& list, const DriveTable& drives, std::string_view folder,
                  std::string_view filter, bool useFilter, bool& stopRequested);

// Lists the PC's drives into `list`, in letter order and unsorted: "[C:] label", with
// "Removeable Media" for a removable drive (which is not touched) and an empty label when the
// volume query fails.
void listPcDrives(FileEntryList& list, const DriveTable& drives);

// Refills the PC window's list from `path` (the PC window's current folder): the drive list when
// it is empty, else the folder with the user's filter, inside the busy bracket. The caller
// invalidates the window afterwards.
void refreshPcWindow(ProgramState& state, UserInterface& ui, std::string_view path);

}  // namespace kelvra
