#include "files/file_viewer.h"

#include "core/line_reader.h"
#include "core/number_form.h"
#include "core/unicode_text.h"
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

// A document line from the current row on, continuing on the rows below.
// A line of UTF-8 shows its characters, composed, in the cells they take:
// a wide character never splits across rows, combining marks stand on their
// characters.  A line of code page 437 bytes (TFENCODING=cp437, or a line
// that is not valid UTF-8) shows its bytes as that code page draws them.
// Either way no control character reaches the terminal: C0 controls show as
// their code page glyphs, C1 controls as "?".
void showLine(Console& con, const std::string& line, DocumentEncoding encoding) {
  if (encoding == DocumentEncoding::utf8 && !platform::isAscii(line) && isValidUtf8(line)) {
    con.printUtf8(composedText(line));
    con.printLine();
  } else {
    con.printLine(line);
  }
}

}  // namespace

void viewInputFile(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  if (s.run.inputFileName.empty()) return;
  const int fore = s.saved.colors.foreColor, back = s.saved.colors.backColor;
  // The document is read as the crunch reads it.
  const DocumentEncoding encoding = documentEncoding(app.system.environment("TFENCODING"));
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
        showLine(con, document.next(), encoding);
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
