#include "files/file_viewer.h"

#include "core/line_reader.h"
#include "core/number_form.h"
#include "files/names.h"
#include "platform/cp437.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

constexpr int kLinesPerScreen = 23;
const std::string kStatusEnd = ".  Any key for more or <Esc> for menu.";

// Reads the document line by line: LF or CR LF ends a line, and a last line
// without one is still a line.  A line longer than the reader's limit is
// shown in pieces, each from the start of a row, so memory stays bounded.
class DocumentLines {
 public:
  explicit DocumentLines(const std::string& path) : in_(path) {
    in_.limitLines(LineReader::kTextFileLimit, LongLines::pieces);
  }
  bool atEnd() { return in_.atEnd(); }
  std::string next() { return std::string(in_.nextLine()); }

 private:
  LineReader in_;
};

}  // namespace

void viewInputFile(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  if (s.run.inputFileName.empty()) return;
  const int fore = s.saved.colors.foreColor, back = s.saved.colors.backColor;
  con.setColor(fore, back);
  con.clearScreen();
  try {
    DocumentLines document(s.run.inputFileName);
    // The whole name, shortened from the left only where the status line
    // would otherwise run off row 25 and scroll the screen.
    const size_t room = Console::kCols - std::string("Viewing ").size() - kStatusEnd.size();
    const std::string name = shortenedFromLeft(upperCase(screenText(s.run.inputFileName)), room);
    for (;;) {
      for (int count = 1; count <= kLinesPerScreen; ++count) {
        if (document.atEnd()) {
          showMessagePanel(app);
          con.locate(17, 22);
          con.printLine("END OF FILE!  Press <Esc>...");
          break;
        }
        std::string line = document.next();
        platform::utf8LineToCp437(line);
        con.printLine(line);
      }
      con.locate(25, 1);
      con.setColor(back, fore);
      con.printText(std::string(Console::kCols, ' '));
      con.locate(25, 1);
      con.printText("Viewing " + name + kStatusEnd);
      const std::string key = con.waitKey();
      con.setColor(fore, back);
      con.clearScreen();
      if (key == std::string(1, key::kEscape)) return;
    }
  } catch (const FileError&) {
    con.locate(25, 1);
    con.setColor(back, fore);
    con.beep();
    con.printText(std::string(Console::kCols, ' '));
    con.locate(25, 20);
    con.printText("Invalid file name --- Press a key");
    con.setColor(fore, back);
    con.waitKey();
  }
}

}  // namespace tf
