#include "shell/batch_options.h"

#include <gtest/gtest.h>

#include "core/settings.h"

namespace tf {
namespace {

using Words = std::vector<std::string>;

std::optional<BatchOptions> parse(const Words& words, std::string* error = nullptr) {
  std::string e;
  auto options = parseBatchOptions(words, e);
  if (error) *error = e;
  return options;
}

TEST(BatchOptions, TakesEveryFormOfEachOption) {
  auto o = parse({"--printer", "4", "a.txt", "--columns=1", "--wrap", "0", "--lines=100", "--margin",
                  "--graphics", "no", "-o", "|lp -o raw", "--crunched", "c.tmp", "--report", "-", "b.txt"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->documents, (Words{"a.txt", "-", "b.txt"}));
  EXPECT_EQ(o->printer, "4");
  EXPECT_EQ(o->columns, kOneColumn);
  EXPECT_EQ(o->wrapPoint, 0);
  EXPECT_EQ(o->linesPerPage, 100);
  EXPECT_TRUE(o->margin);
  EXPECT_EQ(o->graphics, kFlagOff);
  EXPECT_EQ(o->output, "|lp -o raw");
  EXPECT_EQ(o->crunched, "c.tmp");
  EXPECT_TRUE(o->report);
  EXPECT_FALSE(o->quiet);
  EXPECT_FALSE(o->help);
  for (const char* quiet : {"-q", "--quiet"}) {
    auto q = parse({"a.txt", quiet});
    ASSERT_TRUE(q) << quiet;
    EXPECT_TRUE(q->quiet) << quiet;
  }

  struct Case {
    Words words;
    std::optional<std::string> printer, output;
    std::optional<int16_t> wrap, lines;
    Words documents;
  } cases[] = {
      {{"-p1", "-o-", "x"}, "1", "-", {}, {}, {"x"}},
      {{"-p", "5", "--output=-", "x"}, "5", "-", {}, {}, {"x"}},
      {{"--wrap=255", "--lines", "2", "x"}, {}, {}, 255, 2, {"x"}},
      {{"--wrap", "1", "--lines", "0", "x"}, {}, {}, 1, 0, {"x"}},
      {{"--printer", "1", "--printer", "2", "x"}, "2", {}, {}, {}, {"x"}},  // the last one holds
      {{"--", "--report", "-p"}, {}, {}, {}, {}, {"--report", "-p"}},
      // No document: standard input.
      {{}, {}, {}, {}, {}, {"-"}},
      {{"-p", "1"}, "1", {}, {}, {}, {"-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    auto got = parse(c.words);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->printer, c.printer);
    EXPECT_EQ(got->output, c.output);
    EXPECT_EQ(got->wrapPoint, c.wrap);
    EXPECT_EQ(got->linesPerPage, c.lines);
    EXPECT_EQ(got->documents, c.documents);
    EXPECT_FALSE(got->report);
  }
  auto help = parse({"--help"});
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->help);
}

TEST(BatchOptions, RefusesWhatIsNotAUsableCommandLine) {
  struct Case {
    Words words;
    const char* error;
  } cases[] = {
      {{"--frobnicate", "x"}, "unknown option --frobnicate"},
      {{"-x", "x"}, "unknown option -x"},
      {{"x", "--printer"}, "--printer needs a value"},
      {{"x", "-o"}, "-o needs a value"},
      {{"--printer", "0", "x"}, "--printer 0: the printer type is 1, 2, 3, 4 or 5"},
      {{"--printer", "12", "x"}, "--printer 12: the printer type is 1, 2, 3, 4 or 5"},
      {{"--columns", "3", "x"}, "--columns 3: the columns are 1 or 2"},
      {{"--wrap", "256", "x"}, "--wrap 256: the wrap point is 1 to 255, or 0 for automatic"},
      {{"--wrap", "-1", "x"}, "--wrap -1: the wrap point is 1 to 255, or 0 for automatic"},
      {{"--wrap", "6x", "x"}, "--wrap 6x: the wrap point is 1 to 255, or 0 for automatic"},
      {{"--lines", "1", "x"}, "--lines 1: the lines per mini-page are 2 to 100, or 0 for automatic"},
      {{"--lines", "101", "x"}, "--lines 101: the lines per mini-page are 2 to 100, or 0 for automatic"},
      {{"--graphics", "maybe", "x"}, "--graphics maybe: graphics are yes or no"},
      {{"--output=", "x"}, "--output : the output needs a target"},
      {{"--crunched", "-", "x"}, "--crunched -: the crunched file needs a file name"},
      {{"--margin=yes", "x"}, "--margin takes no value"},
      {{"--quiet=yes", "x"}, "--quiet takes no value"},
      {{"-qq", "x"}, "-q takes no value"},
      {{"--report", "-o", "-", "x"}, "--report and --output - would both write to standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    std::string error;
    EXPECT_FALSE(parse(c.words, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace tf
