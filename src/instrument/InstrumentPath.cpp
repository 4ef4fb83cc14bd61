/*
 * Path helpers used by both sides: backslash-joined paths capped at kMaxPath, listing patterns
 * built from them, a check that a name names exactly one entry, and the parent of a path.
 */
#include "instrument/InstrumentPath.h"

#include "shell/ProgramState.h"

namespace kelvra {

std::optional<std::string> joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder still gets the separator, so joinPath("", "x") gives "\x".
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    path += name;
    // The limit applies to the joined result, so a name that fits on its own can still fail.
    if (path.size() > kMaxPath) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> searchPattern(std::string_view folder, std::string_view pattern,
                                         bool usePattern) {
    return joinPath(folder, usePattern && !pattern.empty() ? pattern : std::string_view("*"));
}

bool isSafeEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\' || c == '/' || c == ':') {
            return false;
        }
    }
    return true;
}

std::string parentFolder(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    // A path with no backslash, or one ending in a backslash, counts as a root; for example, "C:\"
    // gives an empty string.
    if (slash == std::string_view::npos || slash + 1 == path.size()) {
        return {};
    }
    // A drive-root parent keeps its backslash: in "C:\a" the slash is at index 2, giving "C:\".
    if (slash == 2 && path.size() > 1 && path[1] == ':') {
        return std::string(path.substr(0, 3));
    }
    return std::string(path.substr(0, slash));
}

}  // namespace kelvra
