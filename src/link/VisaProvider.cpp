/*
 * Picks a VISA library at run time, preferring the one installed on the system and falling back to
 * the built-in one, and keeps a single process-wide choice.
 */
#include "link/VisaProvider.h"

#include "BuiltinVisa.h"
#include "link/SystemVisa.h"

namespace kelvra {

std::unique_ptr<VisaLibrary> chooseVisaLibrary(std::string_view systemName, std::string& chosen) {
    auto system = std::make_unique<SystemVisa>();
    std::string error;
    if (system->load(systemName, error)) {
        chosen = "system VISA library " + std::string(systemName);
        return system;
    }
    chosen = "built-in VISA library (" + error + ")";
    return std::make_unique<visa::BuiltinVisa>();
}

VisaLibrary& systemVisaLibrary() {
    static std::string chosen;
    // A function-local static is built on the first call only, so the system library is loaded at
    // most once; `chosen` keeps the reason but is never returned.
    static const std::unique_ptr<VisaLibrary> library = chooseVisaLibrary(kSystemVisaName, chosen);
    return *library;
}

}  // namespace kelvra
