// Runs shared by the benchmarks, each in a forked or spawned child timed
// from fork to exit: the crunch engine alone, the crunch with its screen as
// automatic mode runs it, and other tools.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/runs.h"
#include "core/line_reader.h"
#include "crunch/crunch_document.h"
#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/crunch_writer.h"
#include "crunch/layout_settings.h"
#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "platform/printer_device.h"
#include "platform/system.h"
#include "print/print_job.h"
#include "print/printer_types.h"
#include "ui/app.h"
#include "ui/console.h"

extern char** environ;

namespace bench {

// The crunch as automatic mode runs it: crunchDocument on a console, with
// its progress line, its panel per block and the printer set-up strings
// before every block (to /dev/null).
inline bool crunchOnConsole(tf::platform::Terminal& terminal, tf::platform::Clock& clock,
                            const std::string& document, const std::string& output) {
  tf::Console console(terminal, clock);
  tf::platform::System system;
  tf::platform::PrinterDevice printer = tf::platform::PrinterDevice::forTarget("/dev/null", "");
  tf::Settings settings;
  tf::App app{settings, console, system, printer};
  settings.run.mousePresent = console.mouseReset();
  settings.saved.colors.foreColor = 7;
  settings.run.printerType.printerSelection = "1";
  settings.run.printerType.type1Flag = tf::kYes;
  tf::setBuiltInCodes(settings);
  settings.run.autoMode = 1;
  settings.run.inputFileName = document;
  settings.run.tempFilePath = output;
  tf::computeLayoutDefaults(settings);
  bool ok = tf::crunchDocument(app, tf::printerSetupForCrunch());
  console.flush();
  return ok;
}

// One crunch of document into output as printer type 1 lays it out: the
// engine alone, or with its screen on a headless console.  The exit status.
inline int crunchInChild(const std::string& document, const std::string& output, bool progress) {
  try {
    if (progress) {
      tf::platform::VirtualClock clock;
      tf::platform::HeadlessTerminal terminal(clock, false);
      return crunchOnConsole(terminal, clock, document, output) ? 0 : 1;
    }
    tf::Settings settings;
    settings.run.printerType.printerSelection = "1";
    settings.run.printerType.type1Flag = tf::kYes;
    settings.run.autoMode = 1;
    settings.run.inputFileName = document;
    settings.run.tempFilePath = output;
    tf::computeLayoutDefaults(settings);
    tf::LineReader input(document);
    tf::CrunchWriter writer(output);
    tf::CrunchObserver observer;
    tf::CrunchResult result;
    // UTF-8 documents, as the program reads them unless TFENCODING says otherwise.
    tf::CrunchLayout layout = tf::crunchLayoutFrom(settings);
    layout.encoding = tf::DocumentEncoding::utf8;
    tf::runCrunch(layout, result, input, writer, observer);
    writer.close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crunch failed: %s\n", e.what());
    return 1;
  }
  return 0;
}

inline RunResult runCrunch(const std::string& document, const std::string& output, bool progress) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(crunchInChild(document, output, progress));
  return waitFor(pid, start);
}

// A program from PATH, its standard output into stdoutPath when one is given.
inline RunResult runTool(const std::vector<std::string>& args, const std::string& stdoutPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return RunResult{};
  return waitFor(pid, start);
}

inline uint64_t sizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace bench
