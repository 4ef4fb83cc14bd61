#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/PcFileSystem.h"

namespace kelvra::cli {

// An instrument path as the user types it ("C:\DATA\x.s2p", "c:/data/x.s2p", "C:") in the form
// the instrument's commands take: backslashes, an upper-case drive letter, no trailing backslash
// except on a drive root ("C:\"). nullopt with the reason in `why` when the text is not an
// absolute instrument path or could not be sent (a single quote would end the quoted path).
std::optional<std::string> normalizeInstrumentPath(std::string_view text, std::string& why);

// A name that can stand for one entry in a folder, as mv's new name must be.
bool isPlainEntryName(std::string_view name, std::string& why);

// A path cut before its last name: "C:\DATA\x" gives "C:\DATA" and "x"; "C:\x" gives "C:\" and
// "x"; a drive root gives itself and an empty name.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts splitLastName(std::string_view path);

// The PC drives of the command-line program: C: is the host's root, so every host path has a
// PC form and the PC side of the core sees ordinary host files.
DriveTable hostDriveTable();

// A host path (relative to the working folder, or absolute) as a PC path of that table, cleaned
// of "." and ".." and of a trailing slash. nullopt when it has no PC form (a name holding a
// backslash, or a path longer than a PC path may be).
std::optional<std::string> hostToPc(const DriveTable& drives, std::string_view hostPath);

// A PC path of that table shown as the host path the user knows; the PC path itself when it has
// no host form.
std::string pcToHost(const DriveTable& drives, std::string_view pcPath);

// Whether `folder` is `ancestor` or lies inside it, without regard to case.
bool isSameOrInside(std::string_view folder, std::string_view ancestor);

}  // namespace kelvra::cli
