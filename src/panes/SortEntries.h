#pragma once

#include <span>
#include <string_view>

#include "panes/FileEntry.h"

namespace kelvra {

// Compares two row names position by position: 'a' to 'z' fold to 'A' to 'Z' (nothing else
// changes) and characters compare as signed 8-bit values, the end of a name counting as 0.
// Negative: `a` orders first. So bytes 0x80 to 0xFF order before the end of a name and before
// every ASCII character, and '_' orders after the letters.
int compareNoCase(std::string_view a, std::string_view b);

// Orders rows by kind as unsigned 16-bit numbers, then by name with compareNoCase; rows that
// compare equal keep their order.
void sortRows(std::span<FileEntry> rows);

}  // namespace kelvra
