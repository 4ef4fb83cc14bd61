/*
 * Owns one handle from the dynamic loader: load replaces any library already held, symbol looks
 * names up in the current one, and a move hands the handle over, leaving the source empty.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace kelvra {

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), lastError_(std::move(other.lastError_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        // The library already held is closed before taking over the other's handle.
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
        lastError_ = std::move(other.lastError_);
    }
    return *this;
}

bool DynamicLibrary::load(std::string_view name) {
    // A failed load therefore leaves nothing loaded.
    unload();
    const std::string copy(name);
    // RTLD_NOW resolves every symbol at load time, so missing dependencies fail here, not at a
    // later call; RTLD_LOCAL keeps this library's symbols from serving later loads.
    handle_ = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* error = ::dlerror();
        lastError_ = error != nullptr ? error : "unknown error";
        return false;
    }
    lastError_.clear();
    return true;
}

void DynamicLibrary::unload() {
    if (handle_ != nullptr) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynamicLibrary::symbol(std::string_view name) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
    // The copy supplies the terminating NUL that dlsym needs.
    const std::string copy(name);
    return ::dlsym(handle_, copy.c_str());
}

}  // namespace kelvra
