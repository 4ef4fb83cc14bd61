#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// A shared library loaded by name at run time (dlopen), unloaded when the object goes.
class DynamicLibrary {
  public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { unload(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    // Loads by file name through the normal library search path, or by path.
    bool load(std::string_view name);
    bool isLoaded() const { return handle_ != nullptr; }
    void unload();
    // Address of an exported function or variable; nullptr when the library lacks it.
    void* symbol(std::string_view name) const;
    // dlerror() text of the last failed load, for diagnosis.
    const std::string& lastError() const { return lastError_; }

    template <typename Function>
    Function function(std::string_view name) const {
        return reinterpret_cast<Function>(symbol(name));
    }

  private:
    void* handle_ = nullptr;
    std::string lastError_;
};

}  // namespace kelvra
