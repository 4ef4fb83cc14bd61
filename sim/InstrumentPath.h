#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvra::sim {

// An instrument path such as "C:\DATA\TRACE1.S2P": a drive letter and the names below its
// root, separated by backslashes. No current folder exists, so every path names its drive.
struct InstrumentPath {
    char drive = 'C';                     // upper case
    std::vector<std::string> components;  // empty: the drive's root

    bool isRoot() const { return components.empty(); }
};

inline constexpr std::size_t kMaxPathLength = 259;

// Reads an instrument path. Refused: no "X:" drive, a drive-relative path ("C:DATA"), empty
// names ("C:\A\\B"), "." and "..", names holding "/" (a host separator), control characters,
// and paths longer than kMaxPathLength. A single trailing backslash is allowed. On refusal the
// result is false and `why` says what was wrong.
bool parseInstrumentPath(std::string_view text, InstrumentPath& path, std::string& why);

// Splits a listing pattern ("C:\DATA\*.S2P") into its folder and its last name, which may hold
// `*` and `?`. A root alone ("C:\" or "C:") lists with "*".
bool parseListingPattern(std::string_view text, InstrumentPath& folder, std::string& pattern,
                         std::string& why);

}  // namespace kelvra::sim
