// The dialog pieces every screen talks to the user through: the message
// panel at rows 15-19, columns 10-69, its OK button and YES/NO selector, the
// free-standing YES/NO selector and OK box, and the one mouse poll of every
// wait loop.  Results and button state go through the shared dialog fields of
// Settings: answer, mouseButton, mouseCol, mouseRow, yesNoRow/yesNoCol,
// okRow/okCol.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ui/app.h"

namespace tf {

// Where the message panel's text goes: column 12 of rows 16 to 18, up to the
// panel's right border, 57 cells.
inline constexpr int kPanelTextColumn = 12;
inline constexpr int kPanelFirstRow = 16;
inline constexpr size_t kPanelTextWidth = 57;

// The colours every screen draws in: foreColor on backColor, and the two
// swapped.
void normalColors(App& app);
void inverseColors(App& app);

// Clears and frames the message panel in the normal colours.  Callers write
// their lines at column 12 of rows 16-18 afterwards, with panelLine.  An
// unattended run's sink (App::unattended) is told the panel is empty.
void showMessagePanel(App& app);

// One line of the panel's text at column 12 of row.  A line wider than the
// panel is cut at its edge, so nothing is written over the border or the
// buttons beside it.  The sink of an unattended run is told the line as
// drawn.
void panelLine(App& app, int row, std::string_view text);

// Told of every panel line wider than the panel.  The program's own texts
// must fit, and a text with a name or path in it shortens that part itself
// (shortenedFromLeft), so an overlong line is a mistake in the program: the
// tests set a check that fails on it; the program runs without one.
using PanelOverflowCheck = void (*)(std::string_view text);
void setPanelOverflowCheck(PanelOverflowCheck check);

enum class Beep { no, yes };

// A message in a fresh panel: the lines from row 16 on, a beep when asked,
// then OK.
void showMessage(App& app, std::initializer_list<std::string_view> lines, Beep beep = Beep::no);
// The same without the OK, for a caller that adds to it first.
void writeMessage(App& app, std::initializer_list<std::string_view> lines, Beep beep = Beep::no);

// The OK button at the panel's right edge; waits for any key or a click on
// the button.  Unattended (App::unattended set), nothing waits: the sink is
// told the dialog waits, so it hands the panel's message on.
void waitOk(App& app);

// The YES/NO selector at the panel's right edge; the key pressed (in upper
// case) or "Y"/"N" for a click is left in answer.  Unattended, the question
// is handed on as waitOk hands on a message, and the answer is "N".
void askYesNo(App& app);

// The YES/NO selector with its top-left corner at yesNoRow, yesNoCol.
// Unattended, the answer is "N" at once.
void askYesNoAt(App& app);

// The small OK box with its top-left corner at okRow, okCol.  Unattended, it
// returns at once.
void okBoxAt(App& app);

// Pauses 0.1 second, or less when a key or a mouse button's press or release
// comes first, shows the pointer when a mouse is present, and reports
// the pointer's 0-based cell and "DOWN" while the left or right button is
// held, else "UP".
void pollMouse(App& app, int16_t& column, int16_t& row, std::string& button, const std::string& mousePresent);

}  // namespace tf
