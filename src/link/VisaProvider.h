#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "link/VisaApi.h"

namespace kelvra {

// Picks the VISA library: the one installed on the system under `systemName` when it loads and
// has all twelve calls, else the built-in one. `chosen` says which, and why.
std::unique_ptr<VisaLibrary> chooseVisaLibrary(std::string_view systemName, std::string& chosen);

// The library the link uses unless it was given another: chosen once, on first use, from the
// standard name, and kept for the rest of the run.
VisaLibrary& systemVisaLibrary();

}  // namespace kelvra
