#include "shell/startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TestApp;

TEST(ReadEnvironment, SetsSavedValuesAndTheDataPath) {
  struct Case {
    std::map<std::string, std::string> env;
    int16_t wrap, lines;
    const char* dataPath;
  } cases[] = {
      {{}, 0, 0, ""},
      {{{"TFLINE", "60"}}, 60, 0, ""},
      {{{"TFLINE", "  65.5"}}, 66, 0, ""},
      {{{"TFLINE", "64.5"}}, 64, 0, ""},
      {{{"TFLINE", "abc"}}, 0, 0, ""},
      {{{"TFLINE", "300"}}, 0, 0, ""},        // beyond what the crunch takes: automatic
      {{{"TFLINE", "99999999"}}, 0, 0, ""},   // beyond 16 bits: skipped
      {{{"tfline", "60"}}, 0, 0, ""},         // names are case-sensitive
      {{{"TFLENGTH", "60"}}, 0, 60, ""},
      {{{"TFLENGTH", "1"}}, 0, 0, ""},
      {{{"TERSEFIL", "/opt/tf"}}, 0, 0, "/opt/tf/"},
      {{{"TERSEFIL", "/opt/tf/"}}, 0, 0, "/opt/tf/"},
      {{{"TERSEFIL", "/"}}, 0, 0, "/"},
      {{{"TERSEFIL", ""}}, 0, 0, ""},
  };
  for (const auto& c : cases) {
    TestApp t;
    t.system.env = c.env;
    t.settings.dataPath = "stale/";
    readEnvironment(t.app);
    std::string label = c.env.empty() ? "none" : c.env.begin()->first + "=" + c.env.begin()->second;
    EXPECT_EQ(t.settings.savedWrapPoint, c.wrap) << label;
    EXPECT_EQ(t.settings.savedLinesPerPage, c.lines) << label;
    EXPECT_EQ(t.settings.dataPath, c.dataPath) << label;
  }
}

TEST(StartUp, AnOldSystemVersionShowsOnlyTheVersionMessage) {
  TestApp t;
  t.system.dosVersion = 2;
  try {
    startProgram(t.app, "");
    FAIL() << "start-up went on";
  } catch (const ProgramExit& e) {
    EXPECT_NE(e.status, 0);
  }
  EXPECT_EQ(t.text(1, 1, 36), "Version 3.0 of DOS or later required");
  EXPECT_EQ(t.terminal.beepCount(), 1);
  EXPECT_TRUE(t.system.commands.empty());
}

}  // namespace
}  // namespace tf
