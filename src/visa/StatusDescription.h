#pragma once

#include <string>

#include "link/VisaApi.h"

namespace kelvra::visa {

// The built-in library's text for a VISA status, as statusDesc gives it.
std::string describeStatus(ViStatus status);

}  // namespace kelvra::visa
