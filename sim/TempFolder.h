#pragma once

#include <filesystem>
#include <string_view>

namespace kelvra::sim {

// A fresh folder under the system's temporary folder, removed with its contents when it goes.
class TempFolder {
  public:
    TempFolder() = default;
    ~TempFolder() { remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&& other) noexcept;

    // Makes the folder ("<tmp>/<prefix>XXXXXX"); false when that fails.
    bool create(std::string_view prefix);
    const std::filesystem::path& path() const { return path_; }
    bool valid() const { return !path_.empty(); }

  private:
    void remove();
    std::filesystem::path path_;
};

}  // namespace kelvra::sim
