/*
 * Wraps the GPIB driver library. The library is loaded on the first wrapper call. The load
 * succeeds only when the library exports the three status variables and an identity text that
 * matches ours apart from the year. After that, each entry point is looked up by name once and
 * cached. Every wrapper goes through call. It resolves the entry, invokes it and copies the
 * driver's status variables into the public copies, or records a failure there instead. useLibrary
 * drops the module and everything cached from it, so the next call loads afresh.
 */
#include "link/GpibDriver.h"

#include <cerrno>
#include <cstring>

namespace kelvra {

namespace {

// Looked up by these names, in the order of GpibDriver::Entry.
constexpr const char* kEntryNames[] = {
    "ibcmda", "ibconfig", "ibdma", "ibeos", "ibeot",  "ibfindA", "ibonl",  "ibpad",  "ibrda",
    "ibrsc",  "ibsad",    "ibsic", "ibsre", "ibstop", "ibtmo",   "ibwait", "ibwrta",
};

// errno as the system's error code of a failed load; a load that failed without one still
// reports a code that is not 0.
int systemErrorCode() {
    return errno != 0 ? errno : ENOENT;
}

}  // namespace

void GpibDriver::useLibrary(std::string libraryName) {
    // The cached entry and variable addresses point into the module being unloaded, so all of them
    // are cleared with it. A stale one would be called or read after the unload.
    module_.unload();
    entries_.fill(nullptr);
    driverStatus_ = nullptr;
    driverError_ = nullptr;
    driverCount_ = nullptr;
    libraryName_ = std::move(libraryName);
}

bool GpibDriver::identityMatches(const char* identity) const {
    // The driver's text is compared with the year's characters taken from ours. It is read
    // only up to one character past our length, so a text without its NUL is not run over,
    // and it is never written to: a driver may keep it in read-only memory.
    constexpr std::size_t length = sizeof gpib::kExpectedIdentity - 1;
    // A longer text makes strnlen stop at length + 1 and a shorter one returns less than length,
    // so only a text of exactly our length passes.
    if (::strnlen(identity, length + 1) != length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        // With start 13 and length 4, indices 13, 14, 15 and 16 are skipped; every other index
        // must match.
        const bool year = i >= gpib::kIdentityYearAt &&
                          i < std::size_t{gpib::kIdentityYearAt + gpib::kIdentityYearLength};
        if (!year && identity[i] != gpib::kExpectedIdentity[i]) {
            return false;
        }
    }
    return true;
}

bool GpibDriver::loadModule() {
    // Cleared so that errno afterwards comes from this load attempt and not from an earlier call.
    errno = 0;
    if (!module_.load(libraryName_)) {
        loadError_ = module_.lastError();
        return false;
    }
    driverStatus_ = static_cast<const volatile int*>(module_.symbol(gpib::kStatusVariable));
    driverError_ = static_cast<const volatile int*>(module_.symbol(gpib::kErrorVariable));
    driverCount_ = static_cast<const volatile long*>(module_.symbol(gpib::kCountVariable));
    const auto* identity = static_cast<const char*>(module_.symbol(gpib::kIdentityVariable));
    if (driverStatus_ == nullptr || driverError_ == nullptr || driverCount_ == nullptr ||
        identity == nullptr) {
        loadError_ = libraryName_ + " lacks one of the status variables or the identity text";
    } else if (!identityMatches(identity)) {
        loadError_ = libraryName_ + " is not the expected GPIB driver";
    } else {
        loadError_.clear();
        return true;
    }
    // A library that loads but fails the checks is released again, so the next call retries the
    // whole load. ENOEXEC then becomes the count that entryPoint records.
    module_.unload();
    driverStatus_ = nullptr;
    driverError_ = nullptr;
    driverCount_ = nullptr;
    errno = ENOEXEC;
    return false;
}

void* GpibDriver::entryPoint(Entry entry) {
    // A cached entry returns at once and leaves errno and the copies untouched.
    if (entries_[entry] != nullptr) {
        return entries_[entry];
    }
    // The loader runs only while no module is held.
    if (!module_.isLoaded() && !loadModule()) {
        recordFailure(systemErrorCode());
        return nullptr;
    }
    // If the lookup fails without setting errno, systemErrorCode falls back to ENOENT rather than
    // to a stale value.
    errno = 0;
    entries_[entry] = module_.symbol(kEntryNames[entry]);
    if (entries_[entry] == nullptr) {
        recordFailure(systemErrorCode());
    }
    return entries_[entry];
}

void GpibDriver::recordFailure(int systemError) {
    ibsta = gpib::kStatusErr;
    iberr = gpib::kErrorDriver;
    // ibcnt and ibcntl both carry the system code, as the driver's count would with error 0.
    ibcnt = systemError;
    ibcntl = systemError;
}

void GpibDriver::copyStatus() {
    // This is reached only after entryPoint returned an address, which requires a successful
    // loadModule, so the three pointers are set.
    ibsta = *driverStatus_;
    iberr = *driverError_;
    // Transfers stay below 2^31 bytes, so the count fits the 32-bit copies.
    ibcntl = static_cast<std::int32_t>(*driverCount_);
    ibcnt = ibcntl;
}

int GpibDriver::ibcmda(int ud, const void* bytes, long count) {
    return call<gpib::CommandFunction>(Ibcmda, ud, bytes, count);
}

int GpibDriver::ibconfig(int ud, int option, int value) {
    return call<gpib::ConfigFunction>(Ibconfig, ud, option, value);
}

int GpibDriver::ibdma(int ud, int value) {
    return call<gpib::ValueFunction>(Ibdma, ud, value);
}

int GpibDriver::ibeos(int ud, int value) {
    return call<gpib::ValueFunction>(Ibeos, ud, value);
}

int GpibDriver::ibeot(int ud, int value) {
    return call<gpib::ValueFunction>(Ibeot, ud, value);
}

int GpibDriver::ibfindA(const char* name) {
    // This is checked before call because a failure here must return -1, not the status word that
    // call would return. call then finds the entry already cached.
    if (entryPoint(IbfindA) == nullptr) {
        return -1;
    }
    return call<gpib::FindFunction>(IbfindA, name);
}

int GpibDriver::ibonl(int ud, int value) {
    return call<gpib::ValueFunction>(Ibonl, ud, value);
}

int GpibDriver::ibpad(int ud, int value) {
    return call<gpib::ValueFunction>(Ibpad, ud, value);
}

int GpibDriver::ibrda(int ud, void* buffer, long count) {
    return call<gpib::ReadFunction>(Ibrda, ud, buffer, count);
}

int GpibDriver::ibrsc(int ud, int value) {
    return call<gpib::ValueFunction>(Ibrsc, ud, value);
}

int GpibDriver::ibsad(int ud, int value) {
    return call<gpib::ValueFunction>(Ibsad, ud, value);
}

int GpibDriver::ibsic(int ud) {
    return call<gpib::BoardFunction>(Ibsic, ud);
}

int GpibDriver::ibsre(int ud, int value) {
    return call<gpib::ValueFunction>(Ibsre, ud, value);
}

int GpibDriver::ibstop(int ud) {
    return call<gpib::BoardFunction>(Ibstop, ud);
}

int GpibDriver::ibtmo(int ud, int value) {
    return call<gpib::ValueFunction>(Ibtmo, ud, value);
}

int GpibDriver::ibwait(int ud, int mask) {
    return call<gpib::ValueFunction>(Ibwait, ud, mask);
}

int GpibDriver::ibwrta(int ud, const void* bytes, long count) {
    return call<gpib::CommandFunction>(Ibwrta, ud, bytes, count);
}

}  // namespace kelvra
