#pragma once

#include <string_view>

#include "SimConfig.h"

namespace kelvra::sim {

// Whether a name fits a short-name file system: a base of 1 to 8 characters and an optional
// extension of 1 to 3 after one point, from letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
// Letter case does not matter.
bool fitsShortName(std::string_view name);

// Whether a long name is acceptable: 1 to 255 characters, no control characters, none of
// < > : " / \ | ? *, no comma (the listing separates entries with commas), and no trailing
// space or point.
bool fitsLongName(std::string_view name);

// The rule of the family: short names for families 1 and 2, long names for family 3. Only
// names that pass are listed or may be created.
bool nameAllowed(Family family, std::string_view name);

// Names equal without regard to ASCII letter case, as the instrument's file system compares them.
bool sameNameNoCase(std::string_view a, std::string_view b);

}  // namespace kelvra::sim
