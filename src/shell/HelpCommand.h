#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kelvra {

// What the Help command starts: a viewer and the help file beside the program.
struct HelpCommand {
    std::string viewer;  // full path of the viewer; empty when none was found
    std::string file;    // full path of the help file (whether it exists is not checked)
};

// Looks a program up on the search path; empty when there is none.
using ProgramFinder = std::function<std::string(std::string_view)>;

// A help viewer for "KELVRA.CHM" when one is installed, otherwise the desktop's opener (or a
// text editor) for "KELVRA.TXT"; both files lie in the program's own folder.
HelpCommand buildHelpCommand(std::string_view modulePath, const ProgramFinder& find);

}  // namespace kelvra
