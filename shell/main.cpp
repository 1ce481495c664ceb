// tersefile: crunches plain text documents for printing in small print.
//
//   tersefile             the menus
//   tersefile DOCUMENT    crunches and prints DOCUMENT at once, then ends
//   tersefile --batch [OPTIONS] [DOCUMENT...]
//                         the same for each document, with no terminal
//   tersefile --view [OPTIONS] DOCUMENT
//                         shows the sheets DOCUMENT prints, one at a time
//   tersefile --render STREAM OUTPUT.pdf|.png|.ps|.svg --printer N [--paper NAME]
//                         draws a captured printer stream as pages
//   tersefile -h | --help | --version

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/paper.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/printer_device.h"
#include "platform/system.h"
#include "platform/terminfo_terminal.h"
#include "print/stand_ins.h"
#include "shell/batch_mode.h"
#include "shell/command_line.h"
#include "shell/one_line_messages.h"
#include "shell/printer_target.h"
#include "shell/startup.h"
#include "ui/app.h"
#include "ui/console.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/render_printer_stream.h"
#include "virtual_printer/virtual_printer.h"
#include "virtual_printer/virtual_printer_sink.h"

#ifndef TERSEFILE_VERSION
// A build that defines this itself must give a quoted string, as it is printed with %s.
#define TERSEFILE_VERSION "4.5.0"
#endif

namespace {

// Follows the message of a refused command line. Its first four lines also open kUsage, so a
// changed form has to be changed in both.
const char* const kShortUsage =
    "Usage: tersefile [DOCUMENT]\n"
    "       tersefile --batch [OPTIONS] [DOCUMENT...]\n"
    "       tersefile --view [OPTIONS] DOCUMENT\n"
    "       tersefile --render STREAM OUTPUT.pdf|.png|.ps|.svg --printer N [--paper NAME]\n"
    "       tersefile -h | --help | -V | --version\n";

// Printed by --help and handed to batch and view mode. Its figures are plain text, so when a limit
// in the code changes the text must follow; for the default sheet limit the static_assert in
// renderCommand stops the build.
const char* const kUsage =
    "Usage: tersefile [DOCUMENT]\n"
    "       tersefile --batch [OPTIONS] [DOCUMENT...]\n"
    "       tersefile --view [OPTIONS] DOCUMENT\n"
    "       tersefile --render STREAM OUTPUT.pdf|.png|.ps|.svg --printer N [--paper NAME]\n"
    "Crunch a plain text document for printing in small print.\n"
    "\n"
    "Without DOCUMENT the program shows its menus.  With DOCUMENT it crunches\n"
    "the document into tersefil.tmp in the current directory, prints it and ends;\n"
    "the exit status is 0 when the document was printed.  Options and several\n"
    "documents are batch mode's: they need --batch first.\n"
    "\n"
    "  --batch     crunch and print each DOCUMENT in turn with no terminal (cron,\n"
    "              CI, pipes): no key is waited for, messages go to standard\n"
    "              error, one line each; \"-\", or no DOCUMENT, reads standard\n"
    "              input.  Exit status 0 when every document was printed, 1\n"
    "              when any failed, 2 for a usage error, 141 when the reader of\n"
    "              --output - closed it early\n"
    "  --view      show the sheets DOCUMENT prints with --batch's OPTIONS, one\n"
    "              at a time, full screen, in the terminal's best graphics\n"
    "              (kitty's or sixel, else braille or block characters),\n"
    "              printing nothing unless asked: PgDn, Space and PgUp,\n"
    "              Backspace a sheet on and back, Home, End, a number and Enter\n"
    "              that sheet, + and - zoom (whole sheet, sheet width, 1:1)\n"
    "              with the arrows moving it, P prints as --batch would after\n"
    "              a Y/N question, Q or Esc ends; needs a terminal\n"
    "  --render STREAM OUTPUT --printer N [--paper NAME] [--max-sheets N]\n"
    "              draw the printer stream STREAM (such as tersefile.prn) as\n"
    "              printer type N (1-5) would print it: OUTPUT.pdf or OUTPUT.ps,\n"
    "              a page a sheet, or one OUTPUT-1.png, OUTPUT-2.png, ... (or\n"
    "              OUTPUT-1.svg, ...) a sheet, of the paper --paper names (as\n"
    "              in --batch); no terminal needed.\n"
    "              A stream that prints nothing, or that would make more than\n"
    "              --max-sheets sheets (default 100000), is an error\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Options of --batch and --view, for this run only (no settings file is\n"
    "written):\n"
    "  -p, --printer N       printer type N, 1-5; default: PRINTER.DAT\n"
    "  -o, --output TARGET   the printer device, any form TFPRINTER takes;\n"
    "                        - for standard output; a file's name must end in\n"
    "                        .pdf, .png, .ps or .svg (sheets) or .prn, .pcl,\n"
    "                        .raw or no extension (the printer stream)\n"
    "  -P, -d QUEUE          print on the CUPS queue QUEUE (cups:QUEUE), as lp\n"
    "                        and lpr take it\n"
    "  -n N                  N copies, on a CUPS queue\n"
    "      --sides one-sided|two-sided-long-edge|two-sided-short-edge\n"
    "                        one or both sides of the paper, on a CUPS queue\n"
    "      --title TEXT      the job's title on a CUPS queue; default: the\n"
    "                        document's name\n"
    "      --paper NAME      a4, letter or legal; default: TFPAPER, else the\n"
    "                        system's paper (PAPERSIZE, /etc/papersize), else\n"
    "                        letter\n"
    "      --columns 1|2     one or two columns\n"
    "      --wrap N          wrap point, 1-255; 0 automatic\n"
    "      --lines N         lines per mini-page, 2-100; 0 automatic\n"
    "      --margin          add a left margin\n"
    "      --graphics yes|no print graphic characters or \"*\"\n"
    "      --crunched FILE   keep the crunched file as FILE; default: a private\n"
    "                        temporary file, removed at the end\n"
    "      --report          the crunch report's figures on standard output,\n"
    "                        \"name: value\" lines (not with --output -)\n"
    "  -q, --quiet           no progress line and no summary on standard error\n"
    "\n"
    "Environment:\n"
    "  TERSEFIL    directory of the program's data files (settings, colours,\n"
    "              PRINTER.DAT, TINY3.SFP); default: $XDG_CONFIG_HOME/tersefile\n"
    "              (~/.config/tersefile), made at the first write, or the start\n"
    "              directory when it holds TERSEFIL.CFG or PRINTER.DAT\n"
    "  TFLINE      wrap point (line length), 1-255; TFLENGTH lines per mini-page, 2-100\n"
    "  TFPRINTER   printer device: a path (appended to) or |command;\n"
    "              a path ending in .pdf, .png, .ps or .svg is a virtual printer that\n"
    "              draws the sheets the selected printer would print;\n"
    "              cups:QUEUE prints those sheets as a PDF job on a CUPS queue,\n"
    "              cups-raw:QUEUE sends it the raw printer stream (an empty\n"
    "              QUEUE: the default destination); default: CUPS's default\n"
    "              destination as lp finds it (LPDEST, PRINTER, lpoptions, the\n"
    "              server's), as cups: does, else tersefile.prn in the start\n"
    "              directory\n"
    "  TFENCODING  cp437 reads documents byte for byte; otherwise documents are\n"
    "              UTF-8, printed in their own characters\n"
    "  TFFONTDIR   where the laser printer's extra fonts take their glyphs from\n"
    "              (6x10.pcf.gz, unifont.pcf.gz); default /usr/share/fonts/X11/misc\n"
    "  TFPAPER     the paper: a4, letter or legal (any case); default: the\n"
    "              system's paper (PAPERSIZE, /etc/papersize), else letter\n"
    "  TFPRINTERWAIT  seconds a printer may take nothing before it counts as\n"
    "              failed, 1-3600; default 30\n"
    "  TFMOUSE     NO turns the mouse off\n"
    "  TFGRAPHICS  NO turns the preview's graphics screen off (--view draws in\n"
    "              characters then); BLOCKS draws both with block characters,\n"
    "              for fonts without braille; KITTY or SIXEL draws --view's\n"
    "              sheets in that graphics protocol without asking the terminal\n"
    "\n"
    "A document whose name starts with \"-\" can be given as ./-name (./--name).\n"
    "See tersefile(1) for more.\n";

// A message on standard error.  Names and reasons in it come from outside
// (a path, a command's words): their control characters never reach the
// terminal.
void tell(const std::string& message) {
  // The message is an argument, not the format, so a % in a file's name prints as it is. The
  // prefix and the line end are added here; callers pass bare text.
  std::fprintf(stderr, "tersefile: %s\n", tf::forStandardError(message).c_str());
}

// An unset variable and one set to nothing both come back as "". renderPaper calls getenv itself
// and so keeps the two apart: nullopt for unset, an empty string for empty.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The paper of --render without --paper: TFPAPER's, else the system's, else
// Letter, as for the program's own printing.
tf::Paper renderPaper() {
  const char* tfpaper = std::getenv("TFPAPER");
  const std::optional<std::string> named = tfpaper ? std::optional<std::string>(tfpaper) : std::nullopt;
  const tf::PaperChoice choice = tf::choosePaper(named, tf::platform::System().systemPaper());
  // Reading *named relies on choosePaper setting unknownTfpaper only when a name was given. The
  // run goes on after the message, with choice.paper.
  if (choice.unknownTfpaper)
    tell("TFPAPER=" + *named + " is not a paper: a4, letter or legal; printing on Letter");
  return choice.paper;
}

// tersefile --render STREAM OUTPUT --printer N [--paper NAME] [--max-sheets N]
int renderCommand(int argc, char** argv) {
  std::vector<std::string> files;
  std::string printer, maxSheets, paper;
  // Kept apart from the values, so that an option given an empty value, such as --max-sheets=, is
  // refused rather than taken for absent.
  bool printerGiven = false, maxSheetsGiven = false, paperGiven = false;
  // Starts past the program's name and --render, which readCommandLine has found to be the first
  // word. When an option is given twice, the later value wins.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // The value is taken whatever it looks like, and ++i keeps it from being read again as a file.
    // A --paper with nothing after it falls through to the files: a.prn a.pdf --paper counts three
    // and gets the usage line, as an unknown option there would.
    if (arg == "--paper" && i + 1 < argc) {
      paper = argv[++i];
      paperGiven = true;
    } else if (arg.rfind("--paper=", 0) == 0) {
      // 8 is the length of "--paper="; 10 and 13 below skip their own prefixes in the same way, so
      // --printer=4 leaves "4".
      paper = arg.substr(8);
      paperGiven = true;
    } else if (arg == "--printer" && i + 1 < argc) {
      printer = argv[++i];
      printerGiven = true;
    } else if (arg.rfind("--printer=", 0) == 0) {
      printer = arg.substr(10);
      printerGiven = true;
    } else if (arg == "--max-sheets" && i + 1 < argc) {
      maxSheets = argv[++i];
      maxSheetsGiven = true;
    } else if (arg.rfind("--max-sheets=", 0) == 0) {
      maxSheets = arg.substr(13);
      maxSheetsGiven = true;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2 || !printerGiven) {
    std::fputs(
        "tersefile: usage: tersefile --render STREAM OUTPUT.pdf|.png|.ps|.svg --printer N [--paper NAME] "
        "[--max-sheets N]\n",
        stderr);
    return 2;
  }
  static_assert(tf::kDefaultSheetLimit == 100000, "the help text tells the default");
  int64_t sheetLimit = tf::kDefaultSheetLimit;
  if (maxSheetsGiven) {
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good number.
    errno = 0;
    const long long n = std::strtoll(maxSheets.c_str(), nullptr, 10);
    // strtoll alone would take " 5", "+5" or "12abc"; the digit test refuses them. Digits too many
    // for a long long pass that test and are caught by errno, and 0 is caught by n < 1, while 007
    // counts as 7.
    if (maxSheets.empty() || maxSheets.find_first_not_of("0123456789") != std::string::npos || errno != 0 ||
        n < 1) {
      std::fprintf(stderr, "tersefile: --max-sheets %s: the limit must be a number of sheets, 1 or more\n",
                   maxSheets.c_str());
      return 2;
    }
    sheetLimit = n;
  }
  // The argument checks come before renderPaper and the drawing, so a bad argument returns 2 with
  // nothing drawn and no word about TFPAPER.
  const auto model = tf::printerModelForNumber(printer);
  if (!model) {
    tell("--printer " + printer + ": the printer type must be 1, 2, 3, 4 or 5");
    return 2;
  }
  // Looked up even without --paper; an empty result is then no error but leaves the choice to
  // renderPaper below.
  std::optional<tf::Paper> sheets = tf::paperNamed(paper);
  if (paperGiven && !sheets) {
    tell("--paper " + paper + ": the paper is a4, letter or legal");
    return 2;
  }
  if (!tf::isVirtualPrinterTarget(files[1])) {
    tell(files[1] + ": the output must end in .pdf, .png, .ps or .svg");
    return 2;
  }
  if (!sheets) sheets = renderPaper();
  std::string error;
  // Warnings are told at once, since this command opens no full-screen terminal; main holds its
  // own back. A failure here returns 1, where bad arguments return 2.
  const bool ok = tf::renderPrinterStream(
      files[0], files[1], *model, [](const std::string& m) { tell(m); }, error, nullptr, sheetLimit, *sheets);
  if (!ok) {
    tell(error);
    return 1;
  }
  return 0;
}

}  // namespace

// Sorts the command line first: help, version, render, batch, view and usage errors return from
// the switch, before this function opens a terminal. The menus and automatic mode go on to build
// the console, settings and printer, then enter startProgram. From there the status is the one
// ProgramExit carried, 129 when the terminal is lost, or 2 after another standard exception; a
// terminal that cannot be opened gives 1.
int main(int argc, char** argv) {
  // Only the character set: numbers in replies and files are always read
  // with a decimal point, whatever the user's locale says.
  std::setlocale(LC_CTYPE, "");
  const tf::CommandLine line = tf::readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case tf::CommandLine::Action::help: std::fputs(kUsage, stdout); return 0;
    case tf::CommandLine::Action::version: std::printf("tersefile %s\n", TERSEFILE_VERSION); return 0;
    case tf::CommandLine::Action::render: return renderCommand(argc, argv);
    case tf::CommandLine::Action::batch: return tf::runBatch(line.batchArguments, kUsage, TERSEFILE_VERSION);
    case tf::CommandLine::Action::view: return tf::runView(line.batchArguments, kUsage, TERSEFILE_VERSION);
    case tf::CommandLine::Action::usageError:
      tell(line.error);
      std::fputs(kShortUsage, stderr);
      return 2;
    case tf::CommandLine::Action::menus:
    case tf::CommandLine::Action::document: break;
  }
  // Empty for the menus, as readCommandLine returns a document only with Action::document.
  const std::string& tail = line.document;

  std::string error;
  // Only the exact text NO turns the mouse off: unset, empty or "no" leaves it on.
  auto terminal = tf::platform::TerminfoTerminal::open(environment("TFMOUSE") != "NO", error);
  if (!terminal) {
    tell(error);
    return 1;
  }

  // Stays 0 if startProgram returns without throwing ProgramExit.
  int status = 0;
  // What the virtual printer finds wrong in the stream, what a CUPS server
  // says of a job it holds, and what automatic mode printed as stand-ins:
  // told once the terminal is back to normal.
  std::vector<std::string> printerReports;
  // Declared before the try, like the list above, to outlive the printer: its callbacks hold
  // printerReports by reference, and a message as late as its destruction still has a place to go.
  std::string standIns;
  // The objects made in this block are destroyed when it is left, normally or by an exception, so
  // the console built on *terminal is gone before either terminal.reset() below.
  try {
    tf::platform::RealClock clock;
    tf::Console console(*terminal, clock);
    tf::platform::System system;
    // Shells and programs started from the menus print on the program's own
    // screen, whatever screens they switch to themselves.
    if (auto clear = terminal->childScreenSwitch()) system.relayChildren(*clear);
    tf::Settings settings;
    tf::platform::PrinterDevice printer = tf::printerDeviceFor(
        environment("TFPRINTER"), settings, system.workingDirectory(),
        [&printerReports](const std::string& m) {
          // Both callbacks share the limit of 20, counted over the one list: after 15 of these, 5
          // notices still fit, and whatever comes later is dropped.
          if (printerReports.size() < 20) printerReports.push_back("virtual printer: " + m);
        },
        [&printerReports](const std::string& notice) {
          if (printerReports.size() < 20) printerReports.push_back(notice);
        });
    tf::App app{settings, console, system, printer};
    // An inner try, so that its handler can still use console and settings; the outer handlers run
    // after both are destroyed.
    try {
      tf::startProgram(app, tail);
    } catch (const tf::ProgramExit& exit) {
      console.flush();
      status = exit.status;
      const std::string message = tf::standInMessage(settings.run.printStandIns);
      // Gathered for automatic mode only, and told later because the terminal is still open here.
      // With letter.txt as the input the line starts "letter.txt: ".
      if (settings.run.autoMode && !message.empty()) standIns = settings.run.inputFileName + ": " + message;
    }
  } catch (const tf::platform::TerminalGone&) {
    // 128 plus 1, the number of SIGHUP, as a shell reports such an end. The reports gathered so
    // far are not told.
    return 129;  // as a hangup would have ended it
  } catch (const std::exception& e) {
    terminal.reset();  // the terminal back to normal before the message
    tell(e.what());
    for (const std::string& m : printerReports) tell(m);
    return 2;
  }
  // With nothing to tell, the terminal is left to close as main returns.
  if (!printerReports.empty() || !standIns.empty()) {
    terminal.reset();
    if (!standIns.empty()) tell(standIns);
    for (const std::string& m : printerReports) tell(m);
  }
  // Reports do not change it: a run that ended with 0 but gathered warnings still returns 0.
  return status;
}
