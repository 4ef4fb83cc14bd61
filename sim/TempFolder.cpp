/*
 * Owns one temporary folder: create makes it, and remove deletes it with its contents when called
 * by the destructor, by create or by move assignment.
 */
#include "TempFolder.h"

#include <stdlib.h>

#include <string>
#include <system_error>
#include <utility>

namespace kelvra::sim {

// Moving leaves the source with an empty path, so only one object removes the folder.
TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

bool TempFolder::create(std::string_view prefix) {
    remove();
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        return false;
    }
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern must be a writable string.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    path_ = pattern;
    return true;
}

void TempFolder::remove() {
    if (path_.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

}  // namespace kelvra::sim
