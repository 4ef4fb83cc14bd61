#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Bytes of a file of src/resources compiled into the program, by its file name ("row_drive.bmp");
// an empty span when there is no such file.
std::span<const std::uint8_t> embeddedResource(std::string_view fileName);
