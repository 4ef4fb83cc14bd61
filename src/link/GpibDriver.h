#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "link/GpibAbi.h"
#include "platform/DynamicLibrary.h"

namespace kelvra {

// The GPIB driver library, loaded on first use, and one thin wrapper per entry point. Each
// wrapper has the driver function's own arguments and result, and afterwards the four copies
// below hold the driver's status variables. When the driver or an entry point cannot be had,
// a wrapper calls nothing: the copies say ERR with error 0 and the system's error code as count,
// and the wrapper returns that status (ibfindA returns -1). The next call tries again.
class GpibDriver {
  public:
    explicit GpibDriver(std::string libraryName = gpib::kDriverLibrary)
        : libraryName_(std::move(libraryName)) {}

    // Names another library (a path or a file name) and forgets the one loaded, if any.
    void useLibrary(std::string libraryName);
    bool isLoaded() const { return module_.isLoaded(); }
    // Why the last load failed (the loader's text or the dynamic linker's), for diagnosis.
    const std::string& loadError() const { return loadError_; }

    int ibcmda(int ud, const void* bytes, long count);
    int ibconfig(int ud, int option, int value);
    int ibdma(int ud, int value);
    int ibeos(int ud, int value);
    int ibeot(int ud, int value);
    int ibfindA(const char* name);
    int ibonl(int ud, int value);
    int ibpad(int ud, int value);
    int ibrda(int ud, void* buffer, long count);
    int ibrsc(int ud, int value);
    int ibsad(int ud, int value);
    int ibsic(int ud);
    int ibsre(int ud, int value);
    int ibstop(int ud);
    int ibtmo(int ud, int value);
    int ibwait(int ud, int mask);
    int ibwrta(int ud, const void* bytes, long count);

    // Copies of the driver's status word, error code and transfer count after the last call.
    std::int32_t ibsta = 0;
    std::int32_t iberr = 0;
    std::int32_t ibcnt = 0;
    std::int32_t ibcntl = 0;

  private:
    enum Entry : std::size_t {
        Ibcmda,
        Ibconfig,
        Ibdma,
        Ibeos,
        Ibeot,
        IbfindA,
        Ibonl,
        Ibpad,
        Ibrda,
        Ibrsc,
        Ibsad,
        Ibsic,
        Ibsre,
        Ibstop,
        Ibtmo,
        Ibwait,
        Ibwrta,
        EntryCount
    };

    // The cached address of an entry point, running the loader first when needed; nullptr
    // after recording the failure in the copies.
    void* entryPoint(Entry entry);
    bool loadModule();
    bool identityMatches(const char* identity) const;
    void recordFailure(int systemError);
    void copyStatus();

    template <typename Function, typename... Args>
    int call(Entry entry, Args... args) {
        void* address = entryPoint(entry);
        if (address == nullptr) {
            return ibsta;
        }
        const int result = reinterpret_cast<Function>(address)(args...);
        copyStatus();
        return result;
    }

    std::string libraryName_;
    DynamicLibrary module_;
    std::string loadError_;
    const volatile int* driverStatus_ = nullptr;
    const volatile int* driverError_ = nullptr;
    const volatile long* driverCount_ = nullptr;
    std::array<void*, EntryCount> entries_{};
};

}  // namespace kelvra
