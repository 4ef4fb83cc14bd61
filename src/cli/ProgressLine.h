#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra::cli {

// One line of the terminal's progress bar: a bar of the items done out of the total, the count,
// then as much of the current path as fits in `width` columns, its start cut away first (the end
// of a path says most). Never longer than `width` bytes when the width leaves room for the bar.
std::string progressLine(std::uint32_t done, std::uint32_t total, std::string_view path,
                         std::size_t width);

}  // namespace kelvra::cli
