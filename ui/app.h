// What every screen of the program works with: the settings record, the
// console, the operating system and the printer device.
#pragma once

#include <string>

#include "core/settings.h"
#include "platform/printer_device.h"
#include "platform/system.h"
#include "ui/console.h"
#include "ui/message_sink.h"
#include "ui/progress_sink.h"

namespace tf {

struct App {
  Settings& settings;
  Console& console;
  platform::System& system;
  platform::PrinterDevice& printer;
  // Set when nobody is at the screen (batch mode): the dialogs tell it the
  // messages they show, and a dialog that would wait for the user tells it
  // so instead and goes on at once.
  MessageSink* unattended = nullptr;
  // Set when a run shows the progress of crunches and print jobs in a way of
  // its own (batch mode on a terminal): they tell it how far they have got.
  ProgressSink* progress = nullptr;
};

// The program ends: unwinds to main, which restores the terminal and exits
// with this status.
struct ProgramExit {
  int status = 0;
};

// A command line through the shell (an empty line: an interactive shell),
// with the terminal in its normal modes meanwhile.  Exit status, or -1.
int runShellCommand(App& app, const std::string& line);

}  // namespace tf
