#pragma once

#include <filesystem>
#include <string>

namespace kelvra::sim {

// Fills a folder with a small instrument file system: folders, Touchstone (.s2p), .csv and
// instrument state (.sta) files, text and binary, one file over 1 MB, and a few long names that
// only a long-name instrument lists. The content is the same on every run. False, with `why`,
// when a file cannot be written.
bool writeSampleFiles(const std::filesystem::path& root, std::string& why);

}  // namespace kelvra::sim
