#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/Session.h"
#include "panes/FileEntryList.h"

namespace kelvra::cli {

// Rows named on the command line, as the desktop program's Copy takes them from a window: copies
// of the listing's rows, gathered by the folder they are in. Paths next to each other in the
// same folder share one group, so a walk goes over them in one call; a row named twice is taken
// once.
struct NamedRows {
    std::string folder;
    FileEntryList rows{false};
};

struct RowLookup {
    std::vector<NamedRows> groups;
    int missing = 0;           // named paths that were not found (each was told)
    bool unreachable = false;  // a listing of the instrument was not answered (told)
};

// Finds instrument paths (in the instrument's form, none a drive root) in listings of their
// folders; names are matched as the instrument spelt them, else without regard to case.
RowLookup findInstrumentRows(Session& session, std::span<const std::string> paths);

// Finds PC paths (as the user gave them) in listings of their PC folders; names are matched
// exactly, as the host's file system does.
RowLookup findPcRows(Session& session, std::span<const std::string> hostPaths);

// Every row of every group.
std::int32_t rowCount(const RowLookup& lookup);

}  // namespace kelvra::cli
