#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "link/InstrumentLink.h"
#include "panes/FileEntryList.h"
#include "platform/PcFileSystem.h"
#include "platform/TickClock.h"
#include "shell/Settings.h"
#include "shell/UserInterface.h"

namespace kelvra {

// Instrument families: they decide the drive list, the directory reply layout and the pause
// after each connection.
using InstrumentFamily = std::int16_t;

// The program-wide values of one program instance. `main` owns one; every test builds a fresh
// one. The link's waits test `stopRequested` through the pointer set here, so the state stays
// where it was made.
struct ProgramState {
    explicit ProgramState(DriveTable drives = DriveTable::systemDefault())
        : pcFiles(std::move(drives)) {
        link.stopRequested = &stopRequested;
    }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    InstrumentLink link;
    std::int16_t gpibAddress = 6;  // the instrument's GPIB primary address (not a link field)
    SettingsFile settings;

    // The three lasting lists: the rows of the two windows and the copied rows.
    FileEntryList pcList{true};
    FileEntryList vnaList{true};
    FileEntryList clipboardList{false};

    // The PC's drives and files.
    PcFileSystem pcFiles;

    // Flags. `stopRequested` is set while idle and when the user asks to stop; every operation
    // clears it when it starts and every pane listing sets it again when it ends.
    bool stopRequested = false;
    bool busy = false;
    bool listingInProgress = false;
    bool progressBoxOpen = false;

    // Identification, once per run.
    bool instrumentIdentified = false;
    bool vnaTitleSet = false;
    InstrumentFamily instrumentFamily = 1;

    // Texts.
    std::string frameTitle;
    std::string fileFilter;     // empty: no filter
    std::string pcPath;         // the PC window's current folder; empty at the drive level
    std::string vnaPath;        // the VNA window's current folder; empty at the drive level
    std::string pcWindowTitle;  // the computer's name and " Files"
    std::string vnaWindowTitle = "VNA files";
    std::string dialogCaption;  // caption of the file operations' dialogs

    // What Copy remembered for Paste.
    Side clipboardSide = SidePc;
    std::string clipboardFolder;
    std::int32_t clipboardCount = 0;

    // The volume window that is active (the other one is drawn inactive).
    Side activeSide = SideVna;

    // Values exchanged with the dialogs.
    DialogState dialogs;
};

// Longest path on either side (the path buffers hold 260 bytes with the NUL).
inline constexpr std::size_t kMaxPath = 259;

}  // namespace kelvra
