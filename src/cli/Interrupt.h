#pragma once

namespace kelvra::cli {

// Ctrl+C on the terminal: the first asks the running operation to stop, as Esc does in the
// desktop program; a second one ends the program at once.
void watchForInterrupt();

// Whether Ctrl+C was pressed since watchForInterrupt.
bool interruptRequested();

}  // namespace kelvra::cli
