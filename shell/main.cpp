// tersefile: crunches plain text documents for printing in small print.
//
//   tersefile             the menus
//   tersefile DOCUMENT    crunches and prints DOCUMENT at once, then ends
//   tersefile --help | --version

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/clock.h"
#include "platform/printer_device.h"
#include "platform/system.h"
#include "platform/terminfo_terminal.h"
#include "shell/settings/settings.h"
#include "shell/startup.h"
#include "ui/app.h"
#include "ui/console.h"

#ifndef TERSEFILE_VERSION
#define TERSEFILE_VERSION "4.5.0"
#endif

namespace {

const char* const kUsage =
    "Usage: tersefile [DOCUMENT]\n"
    "Crunch a plain text document for printing in small print.\n"
    "\n"
    "Without DOCUMENT the program shows its menus.  With DOCUMENT it crunches\n"
    "the document into tersefil.tmp in the current directory, prints it and ends;\n"
    "the exit status is 0 when the document was printed.\n"
    "\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Environment:\n"
    "  TERSEFIL    directory of the program's data files (settings, colours,\n"
    "              PRINTER.DAT, TINY3.SFP); default: the start directory\n"
    "  TFLINE      wrap point (line length), 1-255; TFLENGTH lines per mini-page, 2-100\n"
    "  TFPRINTER   printer device: a path (appended to) or |command;\n"
    "              default: tersefile.prn in the start directory\n"
    "  TFMOUSE     NO turns the mouse off\n"
    "\n"
    "A document whose name starts with \"--\" can be given as ./--name.\n";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  // Only the character set: numbers in replies and files are always read
  // with a decimal point, whatever the user's locale says.
  std::setlocale(LC_CTYPE, "");
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("tersefile %s\n", TERSEFILE_VERSION);
    return 0;
  }
  // The whole command line after the program name names the document.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }

  std::string error;
  auto terminal = tf::platform::TerminfoTerminal::open(environment("TFMOUSE") != "NO", error);
  if (!terminal) {
    std::fprintf(stderr, "tersefile: %s\n", error.c_str());
    return 1;
  }

  int status = 0;
  try {
    tf::platform::RealClock clock;
    tf::Console console(*terminal, clock);
    tf::platform::System system;
    tf::platform::PrinterDevice printer =
        tf::platform::PrinterDevice::forTarget(environment("TFPRINTER"), system.workingDirectory());
    tf::Settings settings;
    tf::App app{settings, console, system, printer};
    try {
      tf::startProgram(app, tail);
    } catch (const tf::ProgramExit& exit) {
      console.flush();
      status = exit.status;
    }
  } catch (const std::exception& e) {
    terminal.reset();  // the terminal back to normal before the message
    std::fprintf(stderr, "tersefile: %s\n", e.what());
    return 2;
  }
  return status;
}
