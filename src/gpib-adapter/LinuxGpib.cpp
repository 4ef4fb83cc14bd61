/*
 * Binds the Linux GPIB library at run time: load opens it once, looks up its status variables and
 * every board call, and keeps the result only when all of them are present.
 */
#include "LinuxGpib.h"

namespace kelvra::gpibadapter {

namespace {

constexpr const char* kLibrary = "libgpib.so.0";

template <typename Function>
bool bind(const DynamicLibrary& library, const char* name, Function& function) {
    function = library.function<Function>(name);
    return function != nullptr;
}

}  // namespace

bool LinuxGpib::load() {
    // An incomplete library is unloaded by forget, so a loaded one has every pointer bound and
    // needs no second lookup.
    if (library_.isLoaded()) {
        return true;
    }
    if (!library_.load(kLibrary)) {
        return false;
    }
    ibsta_ = static_cast<const volatile int*>(library_.symbol("ibsta"));
    iberr_ = static_cast<const volatile int*>(library_.symbol("iberr"));
    ibcnt_ = static_cast<const volatile int*>(library_.symbol("ibcnt"));
    ibcntl_ = static_cast<const volatile long*>(library_.symbol("ibcntl"));
    // Either count variable will do, since count() reads ibcntl when present and ibcnt otherwise;
    // the && chain stops at the first missing call.
    const bool complete = ibsta_ != nullptr && iberr_ != nullptr &&
                          (ibcnt_ != nullptr || ibcntl_ != nullptr) &&
                          bind(library_, "ibcmda", ibcmda) &&
                          bind(library_, "ibconfig", ibconfig) && bind(library_, "ibdma", ibdma) &&
                          bind(library_, "ibeos", ibeos) && bind(library_, "ibeot", ibeot) &&
                          bind(library_, "ibfind", ibfind) && bind(library_, "ibonl", ibonl) &&
                          bind(library_, "ibpad", ibpad) && bind(library_, "ibrda", ibrda) &&
                          bind(library_, "ibrsc", ibrsc) && bind(library_, "ibsad", ibsad) &&
                          bind(library_, "ibsic", ibsic) && bind(library_, "ibsre", ibsre) &&
                          bind(library_, "ibstop", ibstop) && bind(library_, "ibtmo", ibtmo) &&
                          bind(library_, "ibwait", ibwait) && bind(library_, "ibwrta", ibwrta);
    if (!complete) {
        forget();
    }
    return complete;
}

void LinuxGpib::forget() {
    library_.unload();
    *this = LinuxGpib{};
}

}  // namespace kelvra::gpibadapter
