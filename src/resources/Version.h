#pragma once

#include <string_view>

namespace kelvra {

// The version record compiled into the program.
inline constexpr std::string_view kProductName = "KELVRA";
inline constexpr std::string_view kFileDescription = "KELVRA File Manager";
inline constexpr std::string_view kProductVersion = "0.1.0";

}  // namespace kelvra
