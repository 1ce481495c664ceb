// The layout values that shape a crunch: wrap point and lines per mini-page
// from the printer type, columns and margin, and the three layout toggles.
#pragma once

#include <cstdint>

#include "core/settings.h"

namespace tf {

// Fills empty layout flags ("ON]" graphics, "2-COL]", margin "OFF]"), then
// sets wrapPoint from the layout table (a saved wrap point wins) and
// linesPerPage (49, 55 for the laser printer, a saved value wins).
void computeLayoutDefaults(Settings& settings);

// The wrap-point part of the layout defaults: the table, then savedWrapPoint.
// The crunch repeats it per block when the settings file failed to load.
void applyWrapPointTable(Settings& settings);

// Each flips its flag through Settings::layoutSwitch; a flag holding neither
// value of its pair takes the value the switch last selected.  toggleColumns
// also clears savedWrapPoint so that the table decides again.  Colours are
// the caller's.
void toggleColumns(Settings& settings);
void toggleGraphics(Settings& settings);
void toggleLeftMargin(Settings& settings);

// Ranges the crunch can work with.  Saved values outside them count as 0
// (automatic); the crunch never sees anything else, whatever Settings hold.
inline constexpr int kMinWrapPoint = 1;
inline constexpr int kMaxWrapPoint = 255;
inline constexpr int kMinLinesPerPage = 2;
inline constexpr int kMaxLinesPerPage = 100;

// Lines per mini-page as a block starts: savedLinesPerPage when it is in
// range and not 0, else 49, or 55 for the laser printer.
int16_t crunchLinesPerPage(const Settings& settings);

// The wrap point a block is cut and joined with: wrapPoint when in range,
// else 64 (two columns, no margin, the default layout), so that a garbled
// flag that left wrapPoint at 0 cannot make the wrap loop forever.
int crunchWrapPoint(const Settings& settings);

}  // namespace tf
