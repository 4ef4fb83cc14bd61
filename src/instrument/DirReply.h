#pragma once

#include <string_view>

#include "shell/ProgramState.h"

namespace kelvra {

class FileEntryList;

// Column where a long-name field (family 3) carries the entry's name; the columns before it
// hold the date, the folder marker and the size.
inline constexpr std::size_t kLongNameColumn = 39;

// Turns the reply of a directory query into Folder and File rows of `list`.
//
// The reply is a prefix up to the first comma (ignored), then one field per entry, each followed
// by a comma, then a trailer (ignored). A field that begins with a blank ends the entries.
// Short-name fields (families 1 and 2): base name in columns 0-7, extension in 9-11, "<" from
// column 13 on marks a folder, size in columns 17-22. Long-name fields (family 3): "<" in
// columns 13-38 marks a folder, size in columns 25-37, name from column 39 to the end.
// Names lose their trailing blanks; "." and ".." and other folder names beginning with "."
// are skipped. Parsing ends early when `stopRequested` is set.
void parseDirReply(FileEntryList& list, std::string_view reply, InstrumentFamily family,
                   const bool& stopRequested);

}  // namespace kelvra
