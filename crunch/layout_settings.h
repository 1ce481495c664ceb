// The layout values in the settings that shape a crunch: wrap point and lines
// per mini-page from the printer type, columns and margin.  Here the
// settings meet the engine, which never sees them: the layout a crunch runs
// on is made from them, and what they keep of the crunch goes back.
#pragma once

#include <cstdint>

#include "core/settings.h"
#include "crunch/engine/crunch_layout.h"

namespace tf {

struct CrunchResult;

// Fills empty layout flags ("ON]" graphics, "2-COL]", margin "OFF]"), then
// sets wrapPoint from the layout table (CrunchLayout::automaticWrapPoint; a
// saved wrap point wins, and a margin or columns flag holding neither value
// of its pair leaves it as it is) and linesPerPage (49, 55 for the laser
// printer, more on longer paper; a saved value wins).
void computeLayoutDefaults(Settings& settings);

// Lines per mini-page of a crunch: savedLinesPerPage when it is in range and
// not 0, else the automatic lines of the printer and the paper (49, or 55 for
// the laser printer, on Letter; CrunchLayout::automaticLinesPerPage).  Saved
// values outside the ranges count as 0 (automatic); the crunch never sees
// anything else, whatever the settings hold.
int16_t crunchLinesPerPage(const Settings& settings);

// The layout of a crunch from the settings.  Its wrap point is wrapPoint
// when in range, else 64 (two columns, no margin, the default layout), so
// that a garbled flag that left wrapPoint at 0 cannot make the wrap loop
// forever.  When the settings file failed to load, the wrap point comes from
// the layout table again (a saved wrap point still wins), as if the layout
// defaults had just been computed.  Graphics are on unless graphicsFlag is
// "OFF]"; the laser printer turns them off at the first printable character
// only when its soft font was not found (laserFontFound).  The encoding is
// left as the layout's default: the caller sets the one TFENCODING names.
CrunchLayout crunchLayoutFrom(const Settings& settings);

// Writes back what the settings keep of a crunch, finished or stopped by a
// file error: its counters, the lines per mini-page it used, graphicsFlag
// "OFF]" when the laser rule turned graphics off, and after a failed
// settings load the wrap point from the layout table.
void rememberCrunch(Settings& settings, const CrunchResult& result);

}  // namespace tf
