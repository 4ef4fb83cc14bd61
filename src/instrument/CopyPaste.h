#pragma once

#include "shell/ProgramState.h"
#include "shell/UserInterface.h"

namespace kelvra {

// Copy: remembers the selected file and folder rows of the active window, the folder they are
// in and how many files and folders they hold, for a later Paste.
void copySelection(ProgramState& state, UserInterface& ui);

// Paste: copies the remembered rows into the current folder of the active window, after the
// user's confirmation, under the progress box; lists the destination again when all went well.
// A folder is never copied into itself or into one of its own sub-folders.
void pasteClipboard(ProgramState& state, UserInterface& ui);

// Create Folder: asks for a name and makes that folder in the active window's current folder.
void createFolder(ProgramState& state, UserInterface& ui);

// The caption of the file operations' dialogs: the window title, three blanks, the folder.
void formatDialogCaption(ProgramState& state, Side side);

}  // namespace kelvra
