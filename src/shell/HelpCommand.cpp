/*
 * Chooses what the Help command starts. Each compiled-help viewer in the list is looked up in
 * order through the given finder. If none is found, the text help file is used with the first text
 * viewer found. The help file's path is always put next to the program's own path.
 */
#include "shell/HelpCommand.h"

namespace kelvra {

namespace {

// Programs that show compiled help files, and those that show a text file, in order of choice.
constexpr std::string_view kHelpViewers[] = {"xchm", "kchmviewer", "chmsee"};
constexpr std::string_view kTextViewers[] = {"xdg-open", "gedit", "mousepad",
                                             "kate",     "xed",   "leafpad"};

// Keeps modulePath up to and including its last slash and appends file. "/opt/k/kelvra" gives
// "/opt/k/KELVRA.CHM"; a path with no slash gives the bare file name.
std::string besideProgram(std::string_view modulePath, std::string_view file) {
    const std::size_t slash = modulePath.rfind('/');
    std::string path(slash == std::string_view::npos ? std::string_view{}
                                                     : modulePath.substr(0, slash + 1));
    path += file;
    return path;
}

}  // namespace

HelpCommand buildHelpCommand(std::string_view modulePath, const ProgramFinder& find) {
    for (const std::string_view viewer : kHelpViewers) {
        // The first viewer the finder returns a non-empty path for wins.
        if (std::string found = find(viewer); !found.empty()) {
            return HelpCommand{std::move(found), besideProgram(modulePath, "KELVRA.CHM")};
        }
    }
    // If no text viewer is found either, the viewer stays empty and showHelp does nothing, but the
    // file is still set.
    HelpCommand command{{}, besideProgram(modulePath, "KELVRA.TXT")};
    for (const std::string_view viewer : kTextViewers) {
        if (std::string found = find(viewer); !found.empty()) {
            command.viewer = std::move(found);
            break;
        }
    }
    return command;
}

}  // namespace kelvra
