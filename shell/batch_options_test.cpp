/*
 * Runs parseBatchOptions on whole command lines and checks the options it fills in or the message
 * it refuses with. The first two tests list accepted lines and compare the resulting fields, the
 * second for the options of a CUPS queue; the third pairs each refused line with its exact
 * message. The table rows do not depend on each other, and the trace of a row's words tells which
 * one failed.
 */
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

// Begins with one long line that mixes forms and documents, then goes through short lines in a
// table, where an empty optional field means that the option must stay unset.
TEST(BatchOptions, TakesEveryFormOfEachOption) {
  // The "-" after --report must land among the documents, since --report takes no value, while the
  // word after -o belongs to -o although it holds blanks and something like an option. The line
  // also pairs --report with an output other than "-", which is allowed.
  auto o =
      parse({"--printer", "4", "a.txt", "--columns=1", "--wrap", "0", "--lines=100", "--margin", "--graphics",
             "no", "-o", "|lp -o raw", "--crunched", "c.tmp", "--report", "-", "b.txt", "--paper", "a4"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->documents, (Words{"a.txt", "-", "b.txt"}));
  EXPECT_EQ(o->printer, "4");
  EXPECT_EQ(o->columns, kOneColumn);
  // An unset optional does not equal 0, so this also shows that automatic was stored as a given
  // value.
  EXPECT_EQ(o->wrapPoint, 0);
  EXPECT_EQ(o->linesPerPage, 100);
  EXPECT_TRUE(o->margin);
  EXPECT_EQ(o->graphics, kFlagOff);
  EXPECT_EQ(o->output, "|lp -o raw");
  EXPECT_EQ(o->crunched, "c.tmp");
  EXPECT_TRUE(o->report);
  EXPECT_FALSE(o->quiet);
  EXPECT_FALSE(o->help);
  EXPECT_EQ(o->paper, Paper::a4);
  for (const char* quiet : {"-q", "--quiet"}) {
    auto q = parse({"a.txt", quiet});
    ASSERT_TRUE(q) << quiet;
    EXPECT_TRUE(q->quiet) << quiet;
  }

  // The numbers lie at the ends of the ranges: 1 and 255 for the wrap point, 2 for the lines, and
  // 0 for automatic.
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
    // Leaves the test at the first refused row, as the checks after it read through got.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->printer, c.printer);
    EXPECT_EQ(got->output, c.output);
    EXPECT_EQ(got->wrapPoint, c.wrap);
    EXPECT_EQ(got->linesPerPage, c.lines);
    EXPECT_EQ(got->documents, c.documents);
    // Matters for the row that begins with "--": there --report has to be a document and not the
    // flag.
    EXPECT_FALSE(got->report);
  }
  EXPECT_EQ(parse({"x"})->paper, std::nullopt);
  // Paper names are taken in capitals and small letters alike, and the option may come before or
  // after the document.
  for (const auto& [words, paper] : {std::pair{Words{"--paper=Legal", "x"}, Paper::legal},
                                     std::pair{Words{"--paper", "LETTER", "x"}, Paper::letter},
                                     std::pair{Words{"x", "--paper", "A4"}, Paper::a4}}) {
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(parse(words)->paper, paper);
  }
  auto help = parse({"--help"});
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->help);
  for (const Words& words : {Words{"--version"}, Words{"-V"}, Words{"a.txt", "-V"}}) {
    auto version = parse(words);
    ASSERT_TRUE(version) << words.back();
    EXPECT_TRUE(version->version);
  }
}

// A CUPS queue's options, as lp and lpr take them: -P or -d names the queue
// (as --output cups:QUEUE), -n the copies, --sides and --title go with every
// job.
TEST(BatchOptions, TakesTheOptionsOfACupsQueue) {
  struct Case {
    Words words;
    std::optional<std::string> output;
    std::optional<int> copies;
    std::optional<std::string> sides, title;
  } cases[] = {
      {{"-P", "office", "x"}, "cups:office", {}, {}, {}},
      {{"-doffice/duplex", "x"}, "cups:office/duplex", {}, {}, {}},
      {{"x", "-n", "2"}, {}, 2, {}, {}},
      {{"-n999", "x"}, {}, 999, {}, {}},
      {{"--sides", "two-sided-long-edge", "x"}, {}, {}, "two-sided-long-edge", {}},
      {{"--sides=two-sided-short-edge", "x"}, {}, {}, "two-sided-short-edge", {}},
      {{"--sides", "one-sided", "--title", "Meeting notes", "x"}, {}, {}, "one-sided", "Meeting notes"},
      {{"-o", "cups:cap", "-n", "3", "x"}, "cups:cap", 3, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    auto got = parse(c.words);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->output, c.output);
    EXPECT_EQ(got->copies, c.copies);
    EXPECT_EQ(got->sides, c.sides);
    EXPECT_EQ(got->title, c.title);
    // A row with only a queue expects false here: naming a printer does not count as asking for
    // something that only CUPS does.
    EXPECT_EQ(got->asksCups(), c.copies || c.sides || c.title);
    // The word x is the one document of each row, wherever it stands, so a value such as office
    // that slipped into the documents would show.
    EXPECT_EQ(got->documents, Words{"x"});
  }
}

// Covers unknown names, missing values, values just outside a range such as 256 for the wrap point
// or 101 for the lines, flags given a value, and pairs that clash. Each value in a clashing pair
// is usable by itself, so the refusal comes only after the last word is read. In "-n x" the x is
// used up as the number of copies, so the message is about x and not about a missing value.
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
      {{"--paper", "a5", "x"}, "--paper a5: the paper is a4, letter or legal"},
      {{"--paper=", "x"}, "--paper : the paper is a4, letter or legal"},
      {{"x", "--paper"}, "--paper needs a value"},
      {{"--quiet=yes", "x"}, "--quiet takes no value"},
      {{"-qq", "x"}, "-q takes no value"},
      {{"--report", "-o", "-", "x"}, "--report and --output - would both write to standard output"},
      {{"-n", "0", "x"}, "-n 0: the copies are a number from 1 to 999"},
      {{"-n", "1000", "x"}, "-n 1000: the copies are a number from 1 to 999"},
      {{"-n", "x"}, "-n x: the copies are a number from 1 to 999"},
      {{"x", "-n"}, "-n needs a value"},
      {{"--sides", "both", "x"},
       "--sides both: the sides are one-sided, two-sided-long-edge or two-sided-short-edge"},
      {{"--title=", "x"}, "--title : the title needs a text"},
      {{"-P", "", "x"}, "-P : the queue needs a name"},
      {{"-P", "a", "-o", "b.prn", "x"}, "-P/-d and --output both name the printer"},
      {{"--version=2"}, "--version takes no value"},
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
