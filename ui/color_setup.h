// The Setup menu's colour command: text colour, background colour and the
// menu screen's fill character, chosen with the keyboard or by clicking
// swatches, shown as a sample and saved to MCOLOR.DAT on request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/app.h"

namespace tf {

// The colour a click on the colour screen selects, from the attribute of the
// clicked cell in the screen buffer (background x 16 + text colour): a
// swatch drawn in colour i on black (1-15) gives i, the "BLACK" label (0 on
// 7, attribute 112) gives 0, and every other attribute gives 0, so an empty
// cell (7 on 0) gives 7.  The mouse pointer is drawn by the terminal only and
// never changes the buffer, so the cell reads back as the screen drew it.
uint8_t colourFromAttribute(uint8_t attribute);

// Writes the colour file from the settings; false, and why in error, when it
// cannot.
using ColorFileWriter = std::function<bool(const Settings&, std::string& error)>;

// Lets the user choose foreColor, backColor and backgroundChar (the mouse
// way when a mouse is present, else the keyboard way), shows a sample, and
// writes the colour file through writeColorFile when the user says Y; a
// failed write names dataPath + "MCOLOR.DAT".  The caller redraws its screen
// afterwards.
void setScreenColors(App& app, const ColorFileWriter& writeColorFile);

}  // namespace tf
