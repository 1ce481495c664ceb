#include "shell/layout_toggles.h"

#include <string>

namespace tf {
namespace {

// The shared switch: 0 when the flag holds the first value of its pair, 1
// when it holds the second, unchanged otherwise; then the flag takes the
// second value for 0 and the first for 1.
void toggleFlag(Settings& settings, std::string& flag, const char* first, const char* second) {
  if (flag == first) {
    settings.run.layoutSwitch = 0;
  } else if (flag == second) {
    settings.run.layoutSwitch = 1;
  }
  flag = settings.run.layoutSwitch == 0 ? second : first;
}

}  // namespace

void toggleColumns(Settings& settings) {
  toggleFlag(settings, settings.saved.columnsFlag, kTwoColumns, kOneColumn);
  settings.saved.savedWrapPoint = 0;
}

void toggleGraphics(Settings& settings) {
  toggleFlag(settings, settings.saved.graphicsFlag, kFlagOn, kFlagOff);
}

void toggleLeftMargin(Settings& settings) {
  toggleFlag(settings, settings.saved.leftMarginFlag, kFlagOn, kFlagOff);
}

}  // namespace tf
