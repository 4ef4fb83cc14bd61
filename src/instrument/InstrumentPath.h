#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// Joins a folder and a name with a backslash unless the folder already ends with one. Both
// sides use this form. nullopt when the result would exceed the 259 characters a path may have.
std::optional<std::string> joinPath(std::string_view folder, std::string_view name);

// The search pattern of a folder listing: the folder joined with the pattern, or with "*" when
// the pattern is switched off or empty. nullopt when it would exceed 259 characters.
std::optional<std::string> searchPattern(std::string_view folder, std::string_view pattern,
                                         bool usePattern);

// A name from the instrument may become part of a PC path only when it names one entry: not
// empty, not "." or "..", and free of "\", "/", ":" and control characters.
bool isSafeEntryName(std::string_view name);

// The folder that holds `path` ("C:\a\b" -> "C:\a", "C:\a" -> "C:\"); empty for a root.
std::string parentFolder(std::string_view path);

}  // namespace kelvra
