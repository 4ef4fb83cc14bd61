#pragma once

#include <string>
#include <string_view>

namespace kelvra::cli {

// Names and texts from the instrument as they may be printed on a terminal: control characters
// (which could move the cursor or restyle the terminal) are shown as "?".
std::string printable(std::string_view text);

}  // namespace kelvra::cli
