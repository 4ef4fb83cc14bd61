#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DriveFileSystem.h"
#include "SimConfig.h"

namespace kelvra::sim {

// The answer to "DIR": a prefix up to the first comma (the number of entries), one field per
// entry each followed by a comma, then a trailer (the drive's free bytes):
//   "3,<field>,<field>,<field>,1234567 bytes free"
//
// Families 1 and 2, short names in fixed columns (counted from 0 at the field's start):
//   0-7 base name, 9-11 extension (both left-aligned, space padded), 13-17 "<DIR>" for a
//   folder, else the size right-aligned to column 22 (sizes of seven or more digits reach
//   left into columns 13-16), then " MM-DD-YY  HH:MM".
//   "TRACE1   S2P      48213 01-05-24  12:00"
//   "DATA         <DIR>      01-05-24  12:00"
//
// Family 3, long names: the fixed columns first, the name last so that it may be of any
// length and hold spaces:
//   0-9 "YYYY-MM-DD", 11-15 "HH:MM", 18-22 "<DIR>" for a folder, 25-37 the size of a file
//   right-aligned, 39 onward the name.
//   "2024-01-05 12:00               48213 Trace of filter 1.s2p"
//   "2024-01-05 12:00  <DIR>                Long sweeps"
std::string shortNameField(const HostEntry& entry);
std::string longNameField(const HostEntry& entry);

// Picks and orders what a listing shows: the entries matching the pattern (`*` and `?`
// without regard to case; "*.*" matches every name, as on the instrument) whose names fit the
// family's naming rule; "." and ".." first when `withDots` (folders below a root); then folders,
// then files, each by name without regard to case.
std::vector<HostEntry> selectEntries(Family family, std::vector<HostEntry> entries,
                                     std::string_view pattern, bool withDots,
                                     std::int64_t folderModified);

std::string formatDirReply(Family family, const std::vector<HostEntry>& shown,
                           std::uint64_t freeBytes);

}  // namespace kelvra::sim
