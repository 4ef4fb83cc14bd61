#pragma once

#include <span>
#include <string>
#include <string_view>

#include "SimConfig.h"

namespace kelvra::sim {

enum class OptionsResult { Run, Help, Error };

// The executable's starting point: a library configuration on the instrument's usual port 5000.
SimConfig commandLineDefaults();

// Reads the command line (without the program name) into a configuration. On Error, `message`
// says what was wrong.
OptionsResult parseOptions(std::span<const std::string_view> arguments, SimConfig& config,
                           std::string& message);

// The text that --help prints.
std::string usageText();

}  // namespace kelvra::sim
