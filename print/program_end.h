// The laser soft font and the end of the program.
#pragma once

#include <string_view>

#include "ui/app.h"

namespace tf {

// Sends the bytes of dataPath + "TINY3.SFP" to the printer device; without
// one there, the font installed with the program.  laserFontFound tells
// whether there was one.
void downloadLaserFont(App& app);

// Whether downloadLaserFont would find a font to send.
bool laserFontAvailable(const Settings& settings);

// The laser printer's reset, which clears its soft font; exitProgram sends
// it with a line end.
inline constexpr std::string_view kLaserReset = "\033E";

// Whether the program's end sends the laser printer its reset without a
// question: in automatic mode and batch mode.
bool resetsWithoutQuestion(const App& app);

// Ends the program: the laser reset (asked, or sent without a question in
// automatic mode), back to the start directory, the screen cleared.  Throws
// ProgramExit with the given exit status; never returns.
[[noreturn]] void exitProgram(App& app, int status = 0);

}  // namespace tf
