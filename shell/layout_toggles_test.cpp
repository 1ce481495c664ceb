/*
 * Sets a flag and the shared switch, runs one toggle and compares both afterwards, first from a
 * table and then across two toggles in a row. The last test follows the saved wrap point through
 * computeLayoutDefaults, to show which toggle lets the computed value return. Table rows do not
 * affect each other, as each starts from new Settings.
 */
#include "shell/layout_toggles.h"

#include <gtest/gtest.h>

#include <string>

#include "crunch/layout_settings.h"
#include "print/printer_selection.h"

namespace tf {
namespace {

enum class Toggle { kColumns, kGraphics, kMargin };

// switchBefore matters only when before is neither value of its pair; otherwise the toggle sets
// the switch from the flag itself.
struct ToggleCase {
  Toggle toggle;
  const char* before;
  int16_t switchBefore;
  const char* after;
  int16_t switchAfter;
};

// Flags are compared exactly: "on]" is not "ON]", so with the switch at 0 it becomes "OFF]" and
// the switch stays 0.
constexpr ToggleCase kToggleTable[] = {
    {Toggle::kColumns, "2-COL]", 1, "1-COL]", 0}, {Toggle::kColumns, "1-COL]", 0, "2-COL]", 1},
    {Toggle::kColumns, "", 0, "1-COL]", 0},       {Toggle::kColumns, "junk", 1, "2-COL]", 1},
    {Toggle::kGraphics, "ON]", 1, "OFF]", 0},     {Toggle::kGraphics, "OFF]", 0, "ON]", 1},
    {Toggle::kGraphics, "on]", 0, "OFF]", 0},     {Toggle::kGraphics, "", 1, "ON]", 1},
    {Toggle::kMargin, "ON]", 1, "OFF]", 0},       {Toggle::kMargin, "OFF]", 0, "ON]", 1},
    {Toggle::kMargin, "x", 0, "OFF]", 0},         {Toggle::kMargin, "x", 1, "ON]", 1},
};

std::string& flagOf(Settings& settings, Toggle toggle) {
  switch (toggle) {
    case Toggle::kColumns: return settings.saved.columnsFlag;
    case Toggle::kGraphics: return settings.saved.graphicsFlag;
    // Leaves the switch for the return below, so the function returns a flag on each path.
    case Toggle::kMargin: break;
  }
  return settings.saved.leftMarginFlag;
}

void run(Settings& settings, Toggle toggle) {
  switch (toggle) {
    case Toggle::kColumns: toggleColumns(settings); break;
    case Toggle::kGraphics: toggleGraphics(settings); break;
    case Toggle::kMargin: toggleLeftMargin(settings); break;
  }
}

TEST(LayoutToggles, FlipThroughTheSharedSwitch) {
  for (const ToggleCase& c : kToggleTable) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.toggle) << " " << c.before << " sw "
                                    << c.switchBefore);
    Settings settings;
    flagOf(settings, c.toggle) = c.before;
    settings.run.layoutSwitch = c.switchBefore;
    run(settings, c.toggle);
    EXPECT_EQ(flagOf(settings, c.toggle), c.after);
    EXPECT_EQ(settings.run.layoutSwitch, c.switchAfter);
  }
}

TEST(LayoutToggles, OneToggleSetsTheSwitchForAnother) {
  // Graphics OFF sets the switch to 1; a columns flag holding neither value
  // then becomes the first value of its pair.
  Settings settings;
  settings.saved.graphicsFlag = "OFF]";
  settings.saved.columnsFlag = "?";
  // The order counts: the columns toggle must find the switch at 1, as this call leaves it.
  toggleGraphics(settings);
  toggleColumns(settings);
  EXPECT_EQ(settings.saved.graphicsFlag, "ON]");
  EXPECT_EQ(settings.saved.columnsFlag, "2-COL]");
}

TEST(LayoutToggles, OnlyTheColumnsToggleClearsTheSavedWrapPoint) {
  Settings settings;
  selectPrinterType(settings.run.printerType, "1");
  // 70 stays in force while it is saved; once toggleColumns zeroes it, the next
  // computeLayoutDefaults gives 126.
  settings.saved.savedWrapPoint = 70;
  computeLayoutDefaults(settings);
  toggleLeftMargin(settings);
  toggleGraphics(settings);
  computeLayoutDefaults(settings);
  EXPECT_EQ(settings.saved.savedWrapPoint, 70);
  EXPECT_EQ(settings.run.wrapPoint, 70);
  toggleColumns(settings);
  computeLayoutDefaults(settings);
  EXPECT_EQ(settings.saved.savedWrapPoint, 0);
  EXPECT_EQ(settings.run.wrapPoint, 126);  // margin ON, one column, type 1
}

}  // namespace
}  // namespace tf
