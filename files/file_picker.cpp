#include "files/file_picker.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/number_form.h"
#include "core/paths.h"
#include "files/names.h"
#include "platform/file_search.h"
#include "ui/box.h"
#include "ui/dialogs.h"
#include "ui/screen_text.h"

namespace tf {
namespace {

// The listing window: names from row 6, the frame's bottom band on row 23.
constexpr int kListTop = 6;
constexpr int kListBottom = 23;
constexpr int kCols = Console::kCols;
// A page is full when its count reaches this; later pages count from 1 with
// no name shown yet, so they hold one name fewer than the first.
constexpr int kPageFull = 75;
constexpr int kZoneWidth = 14;
constexpr int kZoneText = 12;  // cells read back from a clicked zone
// The confirmation's path ends in this column and ", Correct? " follows it.
constexpr int kPathEnd = 55;

int linear(int row, int col) { return (row - 1) * kCols + (col - 1); }
int rowOf(int cell) { return cell / kCols + 1; }
int colOf(int cell) { return cell % kCols + 1; }

// The start column of the name zone under a screen column, 0 for none: the
// twelve cells of each 14-column zone left of column 69.
int zoneStart(int col) {
  for (int z = 1; z <= 57; z += kZoneWidth)
    if (col >= z && col < z + kZoneText) return z;
  return 0;
}

bool openable(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

// A name of the current page as it was drawn: the cells it covers, from the
// first screen cell (row-major, 0-based), show its screen text.
struct ListedName {
  std::string name;   // as the disk has it
  std::string shown;  // as the screen shows it, one cell a byte
  int start;
};

class Picker {
 public:
  explicit Picker(App& app) : app_(app), s_(app.settings), con_(app.console) {}
  void run();

 private:
  enum class Next { done, again };

  void normal() { con_.setColor(s_.saved.colors.foreColor, s_.saved.colors.backColor); }
  void inverse() { con_.setColor(s_.saved.colors.backColor, s_.saved.colors.foreColor); }
  void at(int row, int col, const std::string& text) {
    con_.locate(row, col);
    con_.printText(text);
  }
  void inverseAt(int row, int col, const std::string& text) {
    inverse();
    at(row, col, text);
    normal();
  }
  void blankSelector() {
    for (int row = 18; row <= 22; ++row) at(row, 75, "     ");
  }
  // Row 21 from a column to column 77, where the questions and the
  // confirmation stand.
  void blankQuestionRow(int fromCol) { at(21, fromCol, std::string(78 - fromCol, ' ')); }
  std::string withDirectory(const std::string& name) const {
    return directoryPrefix(s_.run.currentDirectory) + name;
  }

  void printListed(const std::string& name);
  void scrolled(int rows);
  const ListedName* listedAt(int row, int col) const;
  void askMoreFiles(int& listCount);

  void chooseFromScreen();
  Next chooseOnce();
  Next typeFileName();
  Next confirmChoice();

  App& app_;
  Settings& s_;
  Console& con_;
  std::vector<ListedName> page_;
  int fileChosen_ = 0;
  int choiceStepRan_ = 0;
  int typedEntry_ = 0;
  std::string cellText_;  // what the clicked name or zone showed, trailing blanks dropped
};

// Writes a name in list form: the name, then blanks to the next zone when
// that zone still fits on the row, else a new line.  A long name simply runs
// on over the zones after it.
void Picker::printListed(const std::string& name) {
  std::string shown = screenText(name);
  const int start = linear(con_.cursorRow(), con_.cursorCol());
  con_.printText(shown);
  // A name that ran past the window's last row scrolled the window.
  const int end = linear(con_.cursorRow(), con_.cursorCol());
  scrolled((start + static_cast<int>(shown.size()) - end) / kCols);
  page_.push_back({name, shown, start - (start + static_cast<int>(shown.size()) - end)});
  const int c = con_.cursorCol() - 1;
  const int n = kZoneWidth - c % kZoneWidth;
  if (n + kZoneWidth <= kCols - c) {
    con_.printText(std::string(n, ' '));
  } else {
    if (con_.cursorRow() == kListBottom) scrolled(1);
    con_.printLine();
  }
}

void Picker::scrolled(int rows) {
  if (rows <= 0) return;
  for (auto& listed : page_) listed.start -= rows * kCols;
  const int top = linear(kListTop, 1);
  std::erase_if(page_,
                [&](const ListedName& l) { return l.start + static_cast<int>(l.shown.size()) <= top; });
}

// The listed name that covers a cell and still shows there whole, as far as
// it is on the screen; nothing when the cell holds other text.
const ListedName* Picker::listedAt(int row, int col) const {
  const int cell = linear(row, col);
  const int top = linear(kListTop, 1);
  for (const auto& listed : page_) {
    if (cell < listed.start || cell >= listed.start + static_cast<int>(listed.shown.size())) continue;
    for (size_t i = 0; i < listed.shown.size(); ++i) {
      const int c = listed.start + static_cast<int>(i);
      if (c < top) continue;
      if (con_.cellChar(rowOf(c), colOf(c)) != static_cast<uint8_t>(listed.shown[i])) return nullptr;
    }
    return &listed;
  }
  return nullptr;
}

void Picker::run() {
  s_.dialog.selectedFile = "";
  fileChosen_ = 0;
  normal();
  const std::string shownPattern = screenText(directoryPrefix(s_.run.currentDirectory)) + s_.run.fileMask;
  const std::vector<std::string> names =
      platform::findFiles(s_.run.currentDirectory, diskText(s_.run.fileMask));
  size_t nextIndex = 0;
  auto nextName = [&] { return nextIndex < names.size() ? names[nextIndex++] : std::string(); };

  std::string current = nextName();
  drawBox(app_, "File Listing for " + upperCase(shownPattern), 4, 1, 82, 22, kBoxFill,
          s_.saved.colors.foreColor, s_.saved.colors.backColor, s_.saved.colors.backgroundChar);
  con_.setTextWindow(kListTop, kListBottom);
  con_.locate(kListTop, 1);
  page_.clear();
  int listCount = 1;
  if (current.empty()) {
    con_.printLine("no files match");
  } else {
    printListed(current);
    do {
      current = nextName();
      if (!current.empty()) {
        printListed(current);
        ++listCount;
      }
      if (listCount != kPageFull) continue;
      if (s_.dialog.offerChoice == "Y") {
        inverseAt(21, 45, "MORE -- Choose a file here?");
        s_.dialog.yesNoRow = 18;
        s_.dialog.yesNoCol = 75;
        askYesNoAt(app_);
        con_.mouseHide();
        blankSelector();
        at(21, 45, std::string(30, ' '));
        if (s_.dialog.saidYes()) {
          con_.mouseShow();
          listCount = 1;
          choiceStepRan_ = 1;
          chooseFromScreen();
        } else {
          listCount = kPageFull;
        }
      }
      askMoreFiles(listCount);
      if (!s_.dialog.saidYes()) {
        con_.mouseHide();
        current = "";
      }
    } while (!current.empty());
  }

  if (s_.dialog.offerChoice == "Y") {
    choiceStepRan_ = 1;
    chooseFromScreen();
  }
  con_.mouseHide();
  if (choiceStepRan_ == 0) {
    inverseAt(21, 54, "Return to main menu.");
    con_.mouseShow();
    s_.dialog.okRow = 20;
    s_.dialog.okCol = 75;
    okBoxAt(app_);
  }
  con_.mouseHide();
  s_.dialog.answer = "";
  s_.dialog.mouseButton = kButtonUp;
  con_.setTextWindow(1, Console::kRows);
  choiceStepRan_ = 0;
}

// "Look at more files?" at a full page, unless a name was chosen on it.
void Picker::askMoreFiles(int& listCount) {
  if (fileChosen_ == 1) return;
  inverseAt(21, 55, "Look at more files?");
  s_.dialog.yesNoRow = 18;
  s_.dialog.yesNoCol = 75;
  askYesNoAt(app_);
  if (s_.dialog.saidYes()) {
    con_.mouseHide();
    blankSelector();
    con_.locate(21, 55);
    con_.printLine(std::string(20, ' '));
    con_.clearScreen();  // the listing window, the frame's bottom band with it
    page_.clear();
    con_.mouseShow();
    listCount = 1;
  } else {
    s_.dialog.offerChoice = "";
    con_.mouseHide();
    blankSelector();
    blankQuestionRow(30);
    listCount = kPageFull;
    s_.dialog.answer = "";
    con_.mouseShow();
  }
}

void Picker::chooseFromScreen() {
  while (chooseOnce() == Next::again) {
  }
}

// One choice step: a click on the screen, or a key that leads to typing.
Picker::Next Picker::chooseOnce() {
  if (!s_.run.hasMouse()) {
    typedEntry_ = 1;
    return typeFileName();
  }
  inverse();
  at(23, 37, " CANCEL ");
  // Row 25 lies outside the listing window: written in place, no scrolling.
  at(25, 1, std::string(kCols, ' '));
  at(25, 1, "Click on your choice...Press any key to enter file manually");
  normal();
  s_.dialog.selectedFile = "";
  s_.dialog.mouseButton = kButtonUp;
  cellText_ = "";
  fileChosen_ = 0;
  typedEntry_ = 0;
  while (!s_.dialog.buttonDown()) {
    if (!con_.readKey().empty()) {
      typedEntry_ = 1;
      return typeFileName();
    }
    pollMouse(app_, s_.dialog.mouseCol, s_.dialog.mouseRow, s_.dialog.mouseButton, s_.run.mousePresent);
  }
  // Only rows 6 to 22 hold names.
  const bool outside = s_.dialog.mouseRow < 5 || s_.dialog.mouseRow > 21;
  const int row = s_.dialog.mouseRow + 1;
  const int col = s_.dialog.mouseCol + 1;
  std::string name;
  if (const ListedName* listed = outside ? nullptr : listedAt(row, col)) {
    // A listed name counts whole, wherever it was clicked, however long.
    s_.dialog.mouseButton = kButtonUp;
    const int first = std::max(listed->start, linear(kListTop, 1));
    cellText_ = listed->shown.substr(first - listed->start);
    inverse();
    con_.mouseHide();
    at(rowOf(first), colOf(first), cellText_);
    name = listed->name;
    fileChosen_ = 1;
    s_.dialog.chosenRow = static_cast<int16_t>(rowOf(first));
    s_.dialog.chosenCol = static_cast<int16_t>(colOf(first));
  } else if (const int zone = outside ? 0 : zoneStart(col); zone != 0) {
    // Other text in a zone (or none) is read back from the screen.
    s_.dialog.mouseButton = kButtonUp;
    std::string cells;
    for (int c = zone; c < zone + kZoneText; ++c) cells += static_cast<char>(con_.cellChar(row, c));
    cellText_ = withoutTrailingBlanks(cells);
    inverse();
    con_.mouseHide();
    con_.locate(row, zone);
    con_.printLine(cellText_);
    name = diskText(cellText_);
    fileChosen_ = 1;
    s_.dialog.chosenRow = static_cast<int16_t>(row);
    s_.dialog.chosenCol = static_cast<int16_t>(zone);
  }
  s_.dialog.selectedFile = name.empty() ? "" : withDirectory(name);
  return confirmChoice();
}

// A name typed at row 22, taken as typed: relative to the listed directory,
// or an absolute path as it is.  One that cannot be opened is refused and
// the choice starts over.
Picker::Next Picker::typeFileName() {
  s_.dialog.selectedFile = "";
  con_.locate(22, 35);
  const std::string typed = con_.readLine("Enter the filename: ");
  if (typed.empty()) return confirmChoice();
  s_.dialog.selectedFile = pathInDirectory(s_.run.currentDirectory, diskText(typed));
  if (!openable(s_.dialog.selectedFile)) {
    s_.dialog.selectedFile = "";
    con_.beep();
    // A long reply may have run on past the row; its echo goes as well.
    const std::string blanks(std::max<size_t>(40, 20 + typed.size()), ' ');
    at(22, 35, blanks);
    con_.locate(22, 35);
    con_.printLine("INVALID FILENAME -- Try again");
    con_.delaySeconds(2);
    at(22, 35, std::string(40, ' '));
    return Next::again;
  }
  at(22, 35, std::string(std::max<size_t>(44, 20 + typed.size()), ' '));
  fileChosen_ = 1;
  return confirmChoice();
}

// " <path>, Correct? " on row 21 in the colours that are set (inverse after a
// click on a name); every answer but N accepts.
Picker::Next Picker::confirmChoice() {
  s_.dialog.offerChoice = "";
  s_.dialog.yesNoRow = 18;
  s_.dialog.yesNoCol = 75;
  int from = kPathEnd;
  if (s_.dialog.selectedFile.empty()) {
    con_.locate(21, from);
    con_.printLine(" No File, Correct? ");
  } else {
    // A path too long for the row keeps its end, so ", Correct? " still fits.
    const std::string shown = shortenedFromLeft(screenText(s_.dialog.selectedFile), kPathEnd - 1);
    from = kPathEnd - static_cast<int>(shown.size());
    con_.locate(21, from);
    con_.printLine(" " + shown + ", Correct? ");
  }
  askYesNoAt(app_);
  if (s_.dialog.answer != "N") {
    con_.mouseHide();
    blankSelector();
    normal();
    blankQuestionRow(std::min(from, 30));
    s_.dialog.answer = "";
    return Next::done;
  }
  con_.mouseHide();
  blankSelector();
  normal();
  blankQuestionRow(std::min(from, 20));
  s_.dialog.answer = "";
  // The clicked name loses its highlight and the pointer goes back to it.
  // Before any name was clicked there is nothing to restore.
  if (s_.run.hasMouse() && typedEntry_ == 0 && s_.dialog.chosenRow != 0) {
    at(s_.dialog.chosenRow, s_.dialog.chosenCol, cellText_);
    con_.setMousePosition(s_.dialog.chosenRow, s_.dialog.chosenCol);
  }
  return Next::again;
}

}  // namespace

void pickFile(App& app) { Picker(app).run(); }

}  // namespace tf
