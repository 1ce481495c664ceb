/*
 * Builds the program that tests drive without a real screen or printer, and reads back what it
 * did. TestApp joins one clock, terminal and console into an App; printed bytes pass through a
 * forwarding sink into its own memory, and the terminal's kept frames let a test find messages
 * that are already gone. FakeSystem logs each command before deciding whether to run it.
 */
#include "tests/support/test_app.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "ui/dialogs.h"

namespace tf::testing {

std::optional<std::string> FakeSystem::environment(const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

int FakeSystem::runShellCommand(const std::string& line) {
  commands.push_back(line);
  if (runCommands) return System::runShellCommand(line);
  return commandStatus;
}

int FakeSystem::runProgram(const std::string& path, const std::vector<std::string>& args) {
  // Joined with blanks for the log only: path lp with arguments -d and x is logged as "lp -d x",
  // while a real run gets them separately.
  std::string line = path;
  for (const auto& a : args) line += " " + a;
  commands.push_back(line);
  if (runCommands) return System::runProgram(path, args);
  return commandStatus;
}

bool FakeSystem::changeDirectory(const std::string& path) {
  directoryChanges.push_back(path);
  if (realDirectoryChanges) return System::changeDirectory(path);
  // With an error code, a path that cannot be examined gives false and does not throw.
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tersefile-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern must be writable and holds the real name
  // only after the call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // An exception leaving a destructor would end the whole test process, so a failed removal is
  // ignored.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = (path_ / name).string();
  writeFile(p, bytes);
  return p;
}

std::string TempDir::read(const std::string& name) const { return readFile((path_ / name).string()); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {
// The printer device owns its sink; this one forwards to the test's memory.
struct ForwardSink : platform::PrinterSink {
  explicit ForwardSink(platform::MemoryPrinterSink& t) : target(t) {}
  bool write(std::string_view bytes, platform::PrinterWait& wait, std::string& error) override {
    return target.write(bytes, wait, error);
  }
  platform::MemoryPrinterSink& target;
};
}  // namespace

TestApp::TestApp(bool mouse)
    : terminal(clock, mouse),
      console(terminal, clock),
      printer([this](platform::PrinterWait&, std::string& error) -> std::unique_ptr<platform::PrinterSink> {
        // Read whenever the device asks for a sink, so a test can set failing after construction;
        // the null sink carries its reason in error.
        if (printed.failing) {
          error = "printer is off";
          return nullptr;
        }
        return std::make_unique<ForwardSink>(printed);
      }),
      app{settings, console, system, printer} {
  // Every screen test fails on a message wider than the message panel.
  setPanelOverflowCheck(failOnOverlongPanelLine);
}

void failOnOverlongPanelLine(std::string_view text) {
  ADD_FAILURE() << "a panel line of " << text.size() << " characters, " << kPanelTextWidth << " fit: \""
                << text << "\"";
}

void TestApp::startLikeProgram() {
  settings.run.mousePresent = console.mouseReset();
  settings.saved.colors.foreColor = 7;
  settings.saved.colors.backColor = 0;
  console.setColor(7, 0);
}

std::string TestApp::text(int row, int fromCol, int toCol) const {
  if (fromCol > toCol) return {};
  if (row < 1 || row > Console::kRows || fromCol < 1 || toCol > Console::kCols) {
    // Outside the screen, a blank for each cell as cellChar gives.
    std::string out;
    for (int c = fromCol; c <= toCol; ++c)
      platform::appendUtf8(out, platform::cp437ToUnicode(console.cellChar(row, c)));
    return out;
  }
  // Rows and columns count from 1 but the frame is one flat array: with 80 columns, row 16 and
  // column 12 start at cell 15 * 80 + 11 = 1211.
  return platform::cellsText(&console.frame()[static_cast<size_t>((row - 1) * Console::kCols + fromCol - 1)],
                             toCol - fromCol + 1);
}

// The row indexes the frame directly, so it must be from 1 to Console::kRows; a text that
// continues on the next row is not found.
bool TestApp::everShown(int row, const std::string& utf8Text) const {
  for (const auto& frame : terminal.history()) {
    const std::string line =
        platform::cellsText(&frame[static_cast<size_t>((row - 1) * Console::kCols)], Console::kCols);
    if (line.find(utf8Text) != std::string::npos) return true;
  }
  return false;
}

std::string TestApp::row(int r) const { return text(r, 1, Console::kCols); }

}  // namespace tf::testing
