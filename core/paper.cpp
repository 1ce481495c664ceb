/*
 * Chooses a paper from a requested name or from what the system reports. A non-empty tfpaper
 * decides alone; the system's paper is consulted only when tfpaper is absent or empty, first by
 * name and then by size.
 */
#include "core/paper.h"

namespace tf {
namespace {

constexpr Paper kPapers[] = {Paper::letter, Paper::a4, Paper::legal};

// Sizes within a point of each other are the same paper: libpaper and
// others give A4 as 595 x 842 as well as 595.28 x 841.89.
constexpr double kSizeSlack = 1;

// Only a is folded to lower case, so b must already be lower case: "A4" matches "a4", but not the
// other way round.
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

const char* paperName(Paper paper) {
  switch (paper) {
    case Paper::a4: return "A4";
    case Paper::legal: return "Legal";
    case Paper::letter: break;
  }
  return "Letter";
}

std::optional<Paper> paperNamed(std::string_view name) {
  if (sameLetters(name, "a4")) return Paper::a4;
  if (sameLetters(name, "letter")) return Paper::letter;
  if (sameLetters(name, "legal")) return Paper::legal;
  return std::nullopt;
}

Paper paperForSystem(const platform::SystemPaper& system) {
  // A known name wins without a look at the reported size.
  if (const auto named = paperNamed(system.name)) return *named;
  std::optional<Paper> largest;
  for (const Paper paper : kPapers) {
    const PaperSize size = paperSize(paper);
    // Skips papers that would not fit: with a system width of 595, anything up to 596 passes, so
    // 595.28 does.
    if (size.width > system.width + kSizeSlack || size.height > system.height + kSizeSlack) continue;
    if (!largest || size.width * size.height > paperSize(*largest).width * paperSize(*largest).height)
      largest = paper;
  }
  // When no paper fits, Letter is the answer even though it is larger than the system's.
  return largest.value_or(Paper::letter);
}

PaperChoice choosePaper(const std::optional<std::string>& tfpaper,
                        const std::optional<platform::SystemPaper>& system) {
  PaperChoice choice;
  if (tfpaper && !tfpaper->empty()) {
    if (const auto named = paperNamed(*tfpaper))
      choice.paper = *named;
    else
      choice.unknownTfpaper = true;
  } else if (system) {
    choice.paper = paperForSystem(*system);
  }
  return choice;
}

}  // namespace tf
