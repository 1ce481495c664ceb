// The directories the program works in and the File menu commands around
// them: the start directory, learnt once at start-up; the file mask and the
// directory that the file picker lists; a command line or an interactive
// shell run from inside the program.
#pragma once

#include "ui/app.h"

namespace tf {

// Learns the directory that was current at start-up: startDirectory and
// currentDirectory; dataPath becomes the start directory + "/" when nothing
// before set it.
void findStartDirectory(App& app);

// Asks for the picker's file mask: the reply exactly as typed, or "*.*" for
// an empty one.  maskEntry keeps the reply.
void selectFileMask(App& app);

// Asks for the picker's directory and changes into it; an empty reply goes
// back to the start directory without a change of the working directory.  A
// directory that cannot be entered says so and asks again.
void changeWorkingDirectory(App& app);

// Asks for a command line and runs it through the shell (an empty one starts
// an interactive shell); what it printed stays on the screen under an OK box
// until the user answers it.  "exit" in any case runs nothing.
void shellToDos(App& app);

}  // namespace tf
