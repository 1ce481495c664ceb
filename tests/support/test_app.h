// A whole program on the headless console: settings, a console on a virtual
// clock with scripted keys and mouse, a fake operating system around the real
// one, and a printer that keeps its bytes in memory.  Screen tests build one
// per test.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "platform/printer_device.h"
#include "platform/system.h"
#include "ui/app.h"
#include "ui/console.h"

namespace tf::testing {

// The real system with a private environment, a settable version and system
// paper (none unless set: the machine's own is never read), and a log of the
// shell commands and programs it was asked to run (none is run unless
// runCommands is set).
class FakeSystem : public platform::System {
 public:
  std::optional<std::string> environment(const std::string& name) override;
  int getDosVersion() override { return dosVersion; }
  std::optional<platform::SystemPaper> systemPaper() override { return paper; }
  int runShellCommand(const std::string& line) override;
  int runProgram(const std::string& path, const std::vector<std::string>& args) override;
  // Changing directory would move the whole test process (and leave it in a
  // temporary directory that is removed): recorded, and done only when
  // realDirectoryChanges is set.  Succeeds when the directory exists.
  bool changeDirectory(const std::string& path) override;

  std::map<std::string, std::string> env;
  int dosVersion = 5;
  std::optional<platform::SystemPaper> paper;
  bool runCommands = false;
  int commandStatus = 0;
  std::vector<std::string> commands;
  bool realDirectoryChanges = false;
  std::vector<std::string> directoryChanges;
};

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes a file below the directory and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The panel check every TestApp sets (ui/dialogs.h): a test failure.
void failOnOverlongPanelLine(std::string_view text);

struct TestApp {
  explicit TestApp(bool mouse = true);

  platform::VirtualClock clock;
  platform::HeadlessTerminal terminal;
  Console console;
  Settings settings;
  FakeSystem system;
  // Every byte sent to the printer; set failing to make the device fail.
  platform::MemoryPrinterSink printed;
  platform::PrinterDevice printer;
  App app;

  // Colours 7 on 0, as start-up leaves them, and the mouse driver reset.
  void startLikeProgram();

  // A row of the screen as UTF-8 text (code page 437 shown as Unicode, a
  // cell's own character with its marks, a wide character once), and the
  // same for columns from..to.
  std::string row(int row) const;
  std::string text(int row, int fromCol, int toCol) const;
  // Whether a presented frame ever showed the text on that row.
  bool everShown(int row, const std::string& utf8Text) const;
  uint8_t attr(int row, int col) const { return console.cellAttribute(row, col); }
  // Attribute of fg on bg as setColor makes it.
  static uint8_t colors(int fg, int bg) { return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15)); }
};

}  // namespace tf::testing
