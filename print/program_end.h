// The laser soft font and the end of the program.
#pragma once

#include <string>

#include "ui/app.h"

namespace tf {

// Sends the bytes of dataPath + "TINY3.SFP" to the printer device; without
// one there, the font installed with the program.
void downloadLaserFont(App& app);

// The laser font that downloadLaserFont sends: dataPath + "TINY3.SFP", else
// the one installed with the program; "" when neither can be read.  A laser
// printer that has it prints code page 437 from it, and the job's own fonts
// beside it.
std::string laserFontFile(const Settings& s);

// Ends the program: the laser reset (asked, or sent without a question in
// automatic mode), back to the start directory, the screen cleared.  Throws
// ProgramExit with the given exit status; never returns.
[[noreturn]] void exitProgram(App& app, int status = 0);

}  // namespace tf
