/*
 * Tests the paper functions as plain functions of their arguments, mostly from tables of cases.
 * TFPAPER's value and the system's paper are handed in, so the outcome does not hang on the
 * machine's own environment. The tests go from names and sizes to the system's paper, and then to
 * choosePaper, which ranks the two sources.
 */
#include "core/paper.h"

#include <gtest/gtest.h>

namespace tf {
namespace {

TEST(Paper, NamesInAnyCase) {
  // The whole name must match: "a4 " with its blank and "lettera" name nothing, so neither
  // trimming nor a matching start is enough.
  const std::pair<const char*, std::optional<Paper>> cases[] = {
      {"a4", Paper::a4},         {"A4", Paper::a4},       {"letter", Paper::letter},
      {"LETTER", Paper::letter}, {"Legal", Paper::legal}, {"", std::nullopt},
      {"a5", std::nullopt},      {"a4 ", std::nullopt},   {"us-letter", std::nullopt},
      {"lettera", std::nullopt},
  };
  for (const auto& [name, paper] : cases) EXPECT_EQ(paperNamed(name), paper) << '"' << name << '"';
  for (const Paper paper : {Paper::letter, Paper::a4, Paper::legal})
    EXPECT_EQ(paperNamed(paperName(paper)), paper);
}

TEST(Paper, SizesInPoints) {
  EXPECT_DOUBLE_EQ(paperSize(Paper::letter).width, 612);
  EXPECT_DOUBLE_EQ(paperSize(Paper::letter).height, 792);
  // 210 mm is 210 / 25.4 * 72 = 595.2756 points, no round figure, hence the tolerance.
  EXPECT_NEAR(paperSize(Paper::a4).width, 595.276, 1e-3);
  EXPECT_NEAR(paperSize(Paper::a4).height, 841.890, 1e-3);
  EXPECT_DOUBLE_EQ(paperSize(Paper::legal).width, 612);
  EXPECT_DOUBLE_EQ(paperSize(Paper::legal).height, 1008);
}

// A system paper of another name stands for the largest of the three that
// fits on it, so nothing printed runs off the sheet; Letter when none fits.
TEST(Paper, SystemPaperOfEachKind) {
  struct Case {
    platform::SystemPaper system;
    Paper paper;
  };
  // Folio shows the rule at work: Legal is 1008 points high and does not fit on 936, while A4 and
  // Letter both do, and A4 has the larger area. Executive, 522 wide, is narrower than all three
  // and so gives Letter.
  const Case cases[] = {
      {{"a4", 595.276, 841.89}, Paper::a4},
      {{"A4", 0, 0}, Paper::a4},  // by its name, whatever the size says
      {{"letter", 612, 792}, Paper::letter},
      {{"legal", 612, 1008}, Paper::legal},
      {{"iso-a4", 595, 842}, Paper::a4},  // A4 by its size, rounded
      {{"note", 612, 792}, Paper::letter},
      {{"a3", 841.89, 1190.55}, Paper::legal},
      {{"tabloid", 792, 1224}, Paper::legal},
      {{"folio", 612, 936}, Paper::a4},  // Legal would run off its foot
      {{"a5", 419.53, 595.28}, Paper::letter},
      {{"executive", 522, 756}, Paper::letter},
      {{"b5", 498.9, 708.66}, Paper::letter},
      {{"nonsense", 0, 0}, Paper::letter},
  };
  for (const Case& c : cases) EXPECT_EQ(paperForSystem(c.system), c.paper) << c.system.name;
}

TEST(Paper, TfpaperThenTheSystemThenLetter) {
  const platform::SystemPaper a4{"a4", 595.276, 841.89};
  struct Case {
    const char* name;
    std::optional<std::string> tfpaper;
    std::optional<platform::SystemPaper> system;
    Paper paper;
    bool unknown;
  };
  // An empty TFPAPER counts as unset and lets the system's A4 through. An unknown one does not:
  // "a5" gives Letter with the flag set, though the system has A4.
  const Case cases[] = {
      {"nothing", std::nullopt, std::nullopt, Paper::letter, false},
      {"the system's", std::nullopt, a4, Paper::a4, false},
      {"TFPAPER over the system's", "legal", a4, Paper::legal, false},
      {"TFPAPER in capitals", "LETTER", a4, Paper::letter, false},
      {"an empty TFPAPER", "", a4, Paper::a4, false},
      {"a TFPAPER that names no paper", "a5", a4, Paper::letter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PaperChoice choice = choosePaper(c.tfpaper, c.system);
    EXPECT_EQ(choice.paper, c.paper);
    EXPECT_EQ(choice.unknownTfpaper, c.unknown);
  }
}

}  // namespace
}  // namespace tf
