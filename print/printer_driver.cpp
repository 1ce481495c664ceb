#include "print/printer_driver.h"

#include <array>
#include <iterator>
#include <sstream>

#include "core/line_reader.h"
#include "core/number_form.h"
#include "core/paths.h"
#include "platform/atomic_file.h"
#include "platform/cp437.h"
#include "print/printer_types.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

using platform::cp437;

const std::string kBlankPrompt(78, ' ');

// Help screen rows 5 to 23.
const char* const kHelp[] = {
    "╓──────────────────────────────────────────────────────────────────────────────╖",
    "║                              Printer Code Setup                              ║",
    "║                                                                              ║",
    "║      If your printer is not completely compatible with a built-in printer    ║",
    "║ option, you must enter commands to adjust Tersefile to your printer.         ║",
    "║ You'll need your printer manual at hand to look up codes.  When prompted,    ║",
    "║ Enter the ASCII code number for each character used as a code for a function.║",
    "║ Enter just a single code at each prompt.  Let's look at an example:          ║",
    "║     The first request is for the codes needed to set ELITE type.  For an     ║",
    "║ Epson printer, that code is [Esc M].  The ASCII code for the [E]sc character ║",
    "║ is 27.  The ASCII code for the letter [M] is 77. So, at the first prompt,    ║",
    "║ you would type 27, then press enter.  At the next prompt, enter 77. That's   ║",
    "║ it, so at the next prompt, just enter an 'X'.  Next you'll be asked for the  ║",
    "║ codes for another function.  Follow the same process, until all codes are.   ║",
    "║ entered.  Next, Tersefile will ask if you want to save your codes in a file. ║",
    "║ Say yes, and enter a valid DOS filename.  You can modify this file at any    ║",
    "║ time.  To use the codes you've created, use give 'Load Custom Printer Driver'║",
    "║ command in the Printer menu.                                                 ║",
    "╙──────────────────────────────────────────────────────────────────────────────╜",
};

struct CodePrompts {
  const char* first;
  const char* next;
};
const CodePrompts kPrompts[] = {
    {"Enter the first ASCII code for elite type. (E.G.:27) 'X' aborts: ",
     "Enter the next code for elite type. Enter 'X' when done: "},
    {"Enter the first ASCII code for setting condensed type. (E.G.:27): ",
     "Enter the next code for condensed type. Enter 'X' when done): "},
    {"Enter the first ASCII code for setting superscript type. (E.G.:27): ",
     "Enter the next code for superscript type Enter 'X' when done): "},
    {"Enter the first ASCII code for setting 7/72-in. spacing. (E.G.:27): ",
     "Enter the next code for 7/72-in. spacing. Enter 'X' when done): "},
    {"Enter the first ASCII code for re-setting your printer. (E.G.:27): ",
     "Enter the next code for resetting printer. Enter 'X' when done): "},
};

std::array<std::string*, 5> codesOf(Settings& s) {
  PrinterCodes& c = s.run.printerCodes;
  return {&c.eliteCode, &c.condensedCode, &c.superscriptCode, &c.spacingCode, &c.resetCode};
}

class PromptLine {
 public:
  explicit PromptLine(Console& con) : con_(con) {}

  void clear() {
    con_.locate(25, 1);
    con_.printText(kBlankPrompt);
    con_.locate(25, 1);
  }
  // A prompt on the cleared line, followed by "? ".
  std::string ask(const std::string& prompt) {
    clear();
    return con_.readLine(prompt + "? ");
  }
  // A one-line message with a beep, until a key is pressed.
  void tell(const std::string& message) {
    clear();
    con_.beep();
    con_.printText(message);
    con_.waitKey();
  }

 private:
  Console& con_;
};

bool isX(const std::string& entry) { return upperCase(entry) == "X"; }

// An entry as a code: the whole number nearest its leading number (0 for a
// text without one); nothing when that is not a byte value.
std::optional<uint8_t> codeOf(const std::string& entry) {
  auto value = roundToInt16(leadingNumber(entry));
  if (!value || *value < 0 || *value > 255) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

// Asks for the entries of one code until X.  Each code is in force as soon as
// it is typed.  False when X came at the first prompt.
bool askCode(PromptLine& line, const CodePrompts& prompts, std::string& code) {
  code.clear();
  const char* prompt = prompts.first;
  for (;;) {
    std::string entry = line.ask(prompt);
    if (isX(entry)) return prompt != prompts.first;
    auto value = codeOf(entry);
    if (!value) {
      line.tell("A code is a number from 0 to 255....press a key to try again....");
      continue;
    }
    code += static_cast<char>(*value);
    prompt = prompts.next;
  }
}

// The five codes as a driver file, or nothing when one of them holds a
// carriage return or line feed, which the five-line form cannot keep apart
// from its line ends.
std::optional<std::string> driverFileBytes(Settings& s) {
  std::string bytes;
  for (const std::string* code : codesOf(s)) {
    if (code->find_first_of("\r\n") != std::string::npos) return std::nullopt;
    bytes += *code + "\r\n";
  }
  return bytes;
}

// The save question, asked again after a file error.  False when the codes
// cannot be stored at all.
bool offerSave(App& app, PromptLine& line) {
  for (;;) {
    if (upperCase(line.ask("Save these codes in a file (Y/N): ")) != "Y") return true;
    auto bytes = driverFileBytes(app.settings);
    if (!bytes) {
      line.tell("Codes with 13 or 10 cannot be saved; in force for this run....press a key....");
      return false;
    }
    std::string name = line.ask("Enter a filename for your codes (No Extension!): ");
    if (name.find('.') == std::string::npos) name += ".TFP";
    // Where the driver picker will list it: the picker's directory, which
    // the working directory need not be (an empty Change directory entry
    // goes back to the start directory without changing into it).
    const std::string path = pathInDirectory(app.settings.run.currentDirectory, name);
    std::string error;
    if (platform::writeFileAtomically(path, *bytes, error)) return true;
    line.tell("ERROR....File error....press a key to try again....");
  }
}

}  // namespace

void createPrinterDriver(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  con.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
  con.locate(5, 1);
  for (size_t i = 0; i + 1 < std::size(kHelp); ++i) con.printLine(cp437(kHelp[i]));
  con.printText(cp437(kHelp[std::size(kHelp) - 1]));
  con.locate(25, 1);
  con.printText(kBlankPrompt);

  PromptLine line(con);
  con.locate(25, 1);
  con.setColor(15, s.saved.colors.foreColor);
  line.clear();

  auto codes = codesOf(s);
  bool goOn = askCode(line, kPrompts[0], *codes[0]);
  for (size_t i = 1; goOn && i < codes.size(); ++i) askCode(line, kPrompts[i], *codes[i]);
  if (goOn && offerSave(app, line)) {
    if (upperCase(line.ask("Do you want to use these new codes now (Y/N) ")) == "N") setBuiltInCodes(s);
  }

  con.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
  con.locate(25, 1);
  con.printText(kBlankPrompt);
}

bool loadDriverFile(App& app, const std::string& path) {
  int read = 0;
  try {
    // A code is a few bytes; a line longer than any code could be means the
    // file is no driver.
    LineReader in(path);
    in.limitLines(LineReader::kTextFileLimit, LongLines::fail);
    for (std::string* code : codesOf(app.settings)) {
      if (in.atEnd()) break;
      *code = in.nextLine();
      // The reader keeps a CR that no LF follows, which only the file's last
      // line can end in: it ends the code there as CR LF does (a code never
      // holds a CR, which the file could not keep apart from its line ends).
      if (!code->empty() && code->back() == '\r') code->pop_back();
      ++read;
    }
  } catch (const FileError&) {
  }
  if (read < 5) {
    showMessage(app, {"ERROR....Filename error...try again..."}, Beep::yes);
    return false;
  }
  showMessage(app, {"Printer configuration loaded..."});
  return true;
}

}  // namespace tf
