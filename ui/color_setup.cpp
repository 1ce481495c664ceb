#include "ui/color_setup.h"

#include <string>

#include "core/number_form.h"
#include "platform/cp437.h"
#include "ui/data_directory.h"
#include "ui/dialogs.h"
#include "ui/screen_text.h"

namespace tf {

namespace {

using platform::cp437;

bool mouseWay(const App& app) { return app.settings.run.hasMouse(); }

void textAt(App& app, int row, int col, const std::string& text) {
  app.console.locate(row, col);
  app.console.printText(text);
}

// The colour screen: foreground swatches on rows 5, 7 and 9, background
// swatches on row 13, each drawn in its own colour on black so that a click
// reads the colour back from the cell's attribute.
void drawColourScreen(App& app) {
  Console& con = app.console;
  const std::string block = cp437("█████");
  con.setColor(7, 0);
  con.clearScreen();
  auto blackLabel = [&] {
    con.setColor(0, 7);
    con.printText("BLACK");
    con.setColor(7, 0);
  };
  auto foreSwatch = [&](int i) {
    con.setColor(i, 0);
    con.printText((i < 10 ? "    [" : "   [") + numberForm(i) + "] " + block);
  };

  con.printLine();
  con.printLine();
  con.printText("    [ 0 ] ");
  blackLabel();
  con.printLine("                  Foreground Colors");
  con.printLine();
  for (int i = 1; i <= 5; ++i) foreSwatch(i);
  con.printLine();
  con.printLine();
  for (int i = 6; i <= 9; ++i) foreSwatch(i);
  // Ten is written without its sign position so the row keeps the width of
  // the other two.
  con.setColor(10, 0);
  con.printLine("    [10 ] " + block);
  con.printLine();
  for (int i = 11; i <= 15; ++i) foreSwatch(i);
  con.printLine();
  con.setColor(7, 0);
  con.printLine();
  con.printText(" [ 0 ]");
  blackLabel();
  con.printLine("                Background Colors");
  con.printLine();
  for (int i = 1; i <= 7; ++i) {
    con.setColor(i, 0);
    con.printText(" [" + numberForm(i) + "]" + block);
  }
  con.setColor(7, 0);
  con.printLine();
}

// The menu screen's fill characters 0 (no pattern) to 3 under their numbers.
void drawCharacterScreen(App& app) {
  Console& con = app.console;
  con.setColor(app.settings.saved.colors.foreColor, app.settings.saved.colors.backColor);
  con.clearScreen();
  textAt(app, 4, 21, "BACKGROUND CHARACTERS FOR MENU SCREEN");
  textAt(app, 7, 1, "                0             1            2            3");
  const std::string shades = std::string(27, ' ') + cp437("░░░░░░░") + std::string(6, ' ') +
                             cp437("▒▒▒▒▒▒▒") + std::string(6, ' ') + cp437("▓▓▓▓▓▓▓");
  for (int row = 9; row <= 13; ++row) textAt(app, row, 1, shades);
}

// Polls until the button is seen down; the clicked cell is then mouseRow + 1,
// mouseCol + 1.  The mouse way takes clicks only: keys typed meanwhile are
// taken and dropped as they come, so none is left to answer a later
// question.
void waitForClick(App& app) {
  Settings& s = app.settings;
  while (!s.dialog.buttonDown()) {
    app.console.readKey();
    pollMouse(app, s.dialog.mouseCol, s.dialog.mouseRow, s.dialog.mouseButton, s.run.mousePresent);
  }
}

int clickedRow(const App& app) { return app.settings.dialog.mouseRow + 1; }
int clickedCol(const App& app) { return app.settings.dialog.mouseCol + 1; }

void afterClick(App& app) {
  app.console.mouseHide();
  app.console.delaySeconds(0.1);
}

int16_t clickedColour(App& app) {
  waitForClick(app);
  int16_t colour = colourFromAttribute(app.console.cellAttribute(clickedRow(app), clickedCol(app)));
  afterClick(app);
  return colour;
}

// A colour number typed at row 16 of the panel.  A number beyond the colours
// offered is refused like a reply that is not a number: "Redo from start",
// and the question is asked again.
int16_t typedColour(App& app, const std::string& prompt, int highest) {
  app.console.locate(16, 12);
  return app.console.readNumber(prompt, 0, static_cast<int16_t>(highest));
}

void chooseForeground(App& app) {
  ScreenColors& c = app.settings.saved.colors;
  showMessagePanel(app);
  if (mouseWay(app)) {
    textAt(app, 16, 12, "Click on your choice of foreground colors");
    c.foreColor = clickedColour(app);
  } else {
    c.foreColor = typedColour(app, "Enter the number for the foreground color (0-15):", 15);
  }
}

void chooseBackground(App& app) {
  ScreenColors& c = app.settings.saved.colors;
  showMessagePanel(app);
  if (mouseWay(app)) {
    textAt(app, 16, 12, "Click on your choice of background colors");
    textAt(app, 18, 12, "MONOCHROME -- Choose 7(white) or 0(black) only.");
    app.console.mouseShow();
    c.backColor = clickedColour(app);
  } else {
    textAt(app, 18, 12, "MONOCHROME -- Choose 7 or 0 only");
    c.backColor = typedColour(app, "Enter the number for the background color (0-7):", 7);
  }
}

// Shows the chosen pair both ways round and asks whether it will do.  The
// reply: the whole typed text, or the first character of the YES/NO answer.
std::string confirmSample(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  const ScreenColors& c = s.saved.colors;
  showMessagePanel(app);
  con.locate(16, 30);
  con.setColor(c.foreColor, c.backColor);
  con.printText("NORMAL    ");
  con.setColor(c.backColor, c.foreColor);
  con.printText("REVERSED");
  if (!mouseWay(app)) {
    con.locate(18, 24);
    con.setColor(c.foreColor, c.backColor);
    return con.readLine("This is your choice. OK? (Y/N): ");
  }
  con.locate(18, 28);
  con.setColor(c.foreColor, c.backColor);
  con.printText("This is your choice. OK?");
  askYesNo(app);
  std::string reply = s.dialog.answer.substr(0, 1);
  s.dialog.answer = "";
  afterClick(app);
  return reply;
}

void chooseBackgroundChar(App& app) {
  ScreenColors& c = app.settings.saved.colors;
  drawCharacterScreen(app);
  showMessagePanel(app);
  if (mouseWay(app)) {
    textAt(app, 16, 12, "Click on your choice of background characters");
    textAt(app, 18, 12, "Click under 0 for no background character");
    app.console.mouseShow();
    waitForClick(app);
    // Whatever the cell holds becomes the fill, a panel border or a letter too.
    c.backgroundChar = app.console.cellChar(clickedRow(app), clickedCol(app));
    afterClick(app);
    return;
  }
  textAt(app, 18, 12, "Enter 0 for no background");
  app.console.locate(16, 12);
  switch (app.console.readNumber("Enter the number for the background character (0-3):")) {
    case 0: c.backgroundChar = 32; break;
    case 1: c.backgroundChar = 176; break;
    case 2: c.backgroundChar = 177; break;
    case 3: c.backgroundChar = 178; break;
    default: break;  // any other number keeps the fill there was
  }
}

void offerToSave(App& app, const ColorFileWriter& writeColorFile) {
  Settings& s = app.settings;
  s.dialog.mouseButton = kButtonUp;
  showMessagePanel(app);
  textAt(app, 16, 24, "Save this color set to disk?");
  askYesNo(app);
  const bool save = s.dialog.answer.substr(0, 1) == "Y";
  s.dialog.answer = "";
  afterClick(app);
  if (!save) return;
  prepareDataDirectory(app);
  std::string error;
  if (writeColorFile(s, error)) return;
  // The old file, if any, is left whole; the colours still hold for the run.
  // A long path keeps its end.
  const std::string lead = "Cannot write ";
  showMessage(app, {lead + shortenedFromLeft(s.saved.dataPath + "MCOLOR.DAT", kPanelTextWidth - lead.size())},
              Beep::yes);
}

}  // namespace

uint8_t colourFromAttribute(uint8_t attribute) {
  if (attribute >= 1 && attribute <= 15) return attribute;
  return 0;  // "BLACK" (0 on 7) and anything not drawn as a swatch
}

void setScreenColors(App& app, const ColorFileWriter& writeColorFile) {
  Settings& s = app.settings;
  ScreenColors& c = s.saved.colors;
  // A pair that cannot be told apart, or a sample the user turns down, sets
  // 7 on 0 again and starts over; the fill character is kept.
  for (;;) {
    s.dialog.mouseButton = kButtonUp;
    app.console.delaySeconds(0.1);
    app.console.mouseHide();
    drawColourScreen(app);
    chooseForeground(app);
    // Black text gets a white background at once, before the background step.
    if (c.foreColor == 0) c.backColor = 7;
    s.dialog.mouseButton = kButtonUp;
    chooseBackground(app);
    s.dialog.mouseButton = kButtonUp;
    if (c.backColor == c.foreColor) {
      c.foreColor = 7;
      c.backColor = 0;
      continue;
    }
    if (upperCase(confirmSample(app)) == "N") {
      c.foreColor = 7;
      c.backColor = 0;
      continue;
    }
    break;
  }
  chooseBackgroundChar(app);
  offerToSave(app, writeColorFile);
  app.console.mouseHide();
}

}  // namespace tf
