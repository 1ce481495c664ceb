#include "ui/dialogs.h"

#include "core/number_form.h"
#include "platform/cp437.h"
#include "ui/screen_text.h"

namespace tf {

void normalColors(App& app) {
  app.console.setColor(app.settings.saved.colors.foreColor, app.settings.saved.colors.backColor);
}

void inverseColors(App& app) {
  app.console.setColor(app.settings.saved.colors.backColor, app.settings.saved.colors.foreColor);
}

namespace {
PanelOverflowCheck gOverflowCheck = nullptr;
}  // namespace

void setPanelOverflowCheck(PanelOverflowCheck check) { gOverflowCheck = check; }

void panelLine(App& app, int row, std::string_view text) {
  if (text.size() > kPanelTextWidth) {
    if (gOverflowCheck) gOverflowCheck(text);
    text = text.substr(0, kPanelTextWidth);
  }
  if (app.unattended) app.unattended->panelLine(row, text);
  app.console.locate(row, kPanelTextColumn);
  app.console.printLine(text);
}

void writeMessage(App& app, std::initializer_list<std::string_view> lines, Beep beep) {
  showMessagePanel(app);
  if (beep == Beep::yes) app.console.beep();
  int row = kPanelFirstRow;
  for (std::string_view line : lines) panelLine(app, row++, line);
}

void showMessage(App& app, std::initializer_list<std::string_view> lines, Beep beep) {
  writeMessage(app, lines, beep);
  waitOk(app);
}

namespace {

using platform::cp437;

// Writes a piece of a dialog at a cell: text in normal colours.
void put(App& app, int row, int col, const std::string& text) {
  normalColors(app);
  app.console.locate(row, col);
  app.console.printText(text);
}

// A button label at the cursor in inverse colours, then back to normal.
void label(App& app, const std::string& text) {
  inverseColors(app);
  app.console.printText(text);
  normalColors(app);
}

bool between(int value, int low, int high) { return value >= low && value <= high; }

// The wait of every dialog: reads the keyboard and polls the mouse, about ten
// times a second, until a key comes or the button is seen down.  The key is
// returned; "" means the button went down (or already was on entry) and the
// caller hit-tests mouseCol and mouseRow.
std::string waitForKeyOrPress(App& app) {
  Settings& s = app.settings;
  while (!s.dialog.buttonDown()) {
    std::string key = app.console.readKey();
    if (!key.empty()) return key;
    pollMouse(app, s.dialog.mouseCol, s.dialog.mouseRow, s.dialog.mouseButton, s.run.mousePresent);
  }
  return "";
}

// The answer text of a key: a character in upper case, an extended key (NUL
// and scan code) as it came.
std::string answerOf(const std::string& key) {
  if (key.size() == 1) return upperCase(key);
  return key;
}

void drawOkButton(App& app) {
  put(app, 15, 69, cp437("╦════╗"));
  app.console.locate(16, 70);
  label(app, "    ");
  app.console.printText(cp437("║"));
  put(app, 17, 69, cp437("║"));
  label(app, " OK ");
  app.console.printText(cp437("║"));
  app.console.locate(18, 70);
  label(app, "    ");
  app.console.printText(cp437("║"));
  put(app, 19, 69, cp437("╩════╝"));
}

void drawPanelSelector(App& app) {
  put(app, 15, 69, cp437("╦═══╗"));
  app.console.locate(16, 70);
  label(app, "YES");
  app.console.printText(cp437("║"));
  put(app, 17, 69, cp437("╠═══╣"));
  app.console.locate(18, 70);
  label(app, " NO");
  app.console.printText(cp437("║"));
  put(app, 19, 69, cp437("╩═══╝"));
}

void drawFreeSelector(App& app, int r, int c) {
  put(app, r, c, cp437("╔═══╗"));
  put(app, r + 1, c, cp437("║"));
  label(app, "YES");
  app.console.printText(cp437("║"));
  put(app, r + 2, c, cp437("╠═══╣"));
  put(app, r + 3, c, cp437("║"));
  label(app, " NO");
  app.console.printText(cp437("║"));
  put(app, r + 4, c, cp437("╚═══╝"));
}

void drawOkBox(App& app, int r, int c) {
  put(app, r, c, cp437("╔════╗"));
  put(app, r + 1, c, cp437("║"));
  label(app, " OK ");
  app.console.printText(cp437("║"));
  put(app, r + 2, c, cp437("╚════╝"));
}

}  // namespace

void showMessagePanel(App& app) {
  // The crunch draws the panel for every block: its rows are made once.
  static const std::string top = cp437("╔" + repeated("═", 58) + "╗");
  static const std::string middle = cp437("║") + std::string(58, ' ') + cp437("║");
  static const std::string bottom = cp437("╚" + repeated("═", 58) + "╝");
  if (app.unattended) app.unattended->panelCleared();
  normalColors(app);
  app.console.locate(15, 10);
  app.console.printLine(top);
  for (int row = 16; row <= 18; ++row) {
    app.console.locate(row, 10);
    app.console.printLine(middle);
  }
  app.console.locate(19, 10);
  app.console.printText(bottom);
}

void waitOk(App& app) {
  Settings& s = app.settings;
  if (app.unattended) {
    s.dialog.answer = "";
    app.unattended->dialogWaits();
    return;
  }
  for (;;) {
    s.dialog.answer = "";
    drawOkButton(app);
    // Any key ends the dialog and is dropped; a press must land on the
    // twelve inverse cells of the button.
    if (!waitForKeyOrPress(app).empty()) break;
    if (between(s.dialog.mouseRow, 15, 17) && between(s.dialog.mouseCol, 69, 72)) break;
    s.dialog.mouseButton = kButtonUp;
  }
  app.console.mouseHide();
  app.console.delaySeconds(0.1);
}

void askYesNo(App& app) {
  Settings& s = app.settings;
  if (app.unattended) {
    app.unattended->dialogWaits();
    s.dialog.answer = "N";
    return;
  }
  for (bool first = true;; first = false) {
    // Hide then show leaves the driver's count as it was; the polls of the
    // wait show the pointer.
    app.console.mouseHide();
    app.console.mouseShow();
    s.dialog.answer = "";
    s.dialog.mouseButton = kButtonUp;
    drawPanelSelector(app);
    // Only a key pressed once the question shows answers it.
    if (first) app.console.dropTypedAhead();
    std::string key = waitForKeyOrPress(app);
    if (!key.empty()) {
      s.dialog.answer = answerOf(key);
      return;
    }
    if (between(s.dialog.mouseCol, 69, 71) && (s.dialog.mouseRow == 15 || s.dialog.mouseRow == 17)) {
      s.dialog.answer = s.dialog.mouseRow == 15 ? "Y" : "N";
      app.console.delaySeconds(0.1);
      s.dialog.mouseButton = kButtonUp;
      app.console.mouseHide();
      return;
    }
    s.dialog.answer = "";
  }
}

void askYesNoAt(App& app) {
  Settings& s = app.settings;
  if (app.unattended) {
    s.dialog.answer = "N";
    return;
  }
  for (bool first = true;; first = false) {
    const int r = s.dialog.yesNoRow, c = s.dialog.yesNoCol;
    app.console.mouseHide();
    app.console.mouseShow();
    s.dialog.answer = "";
    s.dialog.mouseButton = kButtonUp;
    drawFreeSelector(app, r, c);
    if (first) app.console.dropTypedAhead();
    std::string key = waitForKeyOrPress(app);
    if (!key.empty()) {
      s.dialog.answer = answerOf(key);
      app.console.mouseHide();
      return;
    }
    if (between(s.dialog.mouseCol, c, c + 2) && (s.dialog.mouseRow == r || s.dialog.mouseRow == r + 2)) {
      // The pointer stays shown and the button stays "DOWN": a box drawn next
      // under the pointer sees the same press.
      s.dialog.answer = s.dialog.mouseRow == r ? "Y" : "N";
      app.console.delaySeconds(0.1);
      return;
    }
    s.dialog.answer = "";
  }
}

void okBoxAt(App& app) {
  Settings& s = app.settings;
  if (app.unattended) {
    s.dialog.answer = "";
    return;
  }
  for (;;) {
    const int r = s.dialog.okRow, c = s.dialog.okCol;
    s.dialog.answer = "";
    drawOkBox(app, r, c);
    if (!waitForKeyOrPress(app).empty()) break;
    if (s.dialog.mouseRow == r && between(s.dialog.mouseCol, c, c + 3)) break;
    s.dialog.mouseButton = kButtonUp;
  }
  app.console.mouseHide();
  app.console.delaySeconds(0.1);
}

void pollMouse(App& app, int16_t& column, int16_t& row, std::string& button,
               const std::string& mousePresent) {
  button = kButtonUp;
  // Up to a tenth: a key or a click wakes the poll at once.
  app.console.pauseForInput(0.1);
  if (mouseIsPresent(mousePresent)) app.console.mouseShow();
  MouseStatus status = app.console.mouseStatus();
  column = static_cast<int16_t>(status.x / 8);
  row = static_cast<int16_t>(status.y / 8);
  button = (status.buttons & 3) != 0 ? kButtonDown : kButtonUp;
}

}  // namespace tf
