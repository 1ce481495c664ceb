// The paper the program prints on: Letter, A4 or Legal, for every printer
// type.  It shapes the lines a mini-page gets when they are automatic, the
// printer's page or form length, and the sheets of the virtual printer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace tf {

enum class Paper { letter, a4, legal };

// A sheet's size in points (1/72 inch), upright.
struct PaperSize {
  double width = 0;
  double height = 0;
};

constexpr PaperSize paperSize(Paper paper) {
  switch (paper) {
    case Paper::a4: return {210 / 25.4 * 72, 297 / 25.4 * 72};  // 210 x 297 mm
    case Paper::legal: return {612, 1008};                      // 8.5 x 14 inches
    case Paper::letter: break;
  }
  return {612, 792};  // 8.5 x 11 inches
}

// "Letter", "A4", "Legal".
const char* paperName(Paper paper);

// The paper a name names: a4, letter or legal, in any case.
std::optional<Paper> paperNamed(std::string_view name);

// The paper a system paper stands for: the one of the three it names (or
// whose size it has); for another size the largest of the three that fits
// on it, so nothing printed runs off the sheet; Letter when none fits or
// its size is not known.
Paper paperForSystem(const platform::SystemPaper& system);

// The paper of a run that names none on its command line: TFPAPER's value
// when it is set and not empty, else the system's paper, else Letter.  A
// TFPAPER that names no paper gives Letter, and unknownTfpaper.
struct PaperChoice {
  Paper paper = Paper::letter;
  bool unknownTfpaper = false;
};
PaperChoice choosePaper(const std::optional<std::string>& tfpaper,
                        const std::optional<platform::SystemPaper>& system);

}  // namespace tf
