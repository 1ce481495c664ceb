/*
 * Runs number parsing and formatting over small tables of texts and values, chosen around the
 * edges: missing digits, unfinished exponents, group boundaries and the most negative integer. The
 * parsing loops add the quoted text to a failure, so the row at fault can be found.
 */
#include "core/number_form.h"

#include <gtest/gtest.h>

namespace tf {
namespace {

// Every text is measured in both modes: "1E-2z" is 4 bytes with the exponent and 1 without, and
// "0x1F" ends after its "0" either way.
TEST(DecimalNumber, LengthOfTheNumberAtTheStart) {
  struct Case {
    const char* text;
    size_t withExponent;
    size_t withoutExponent;
  } cases[] = {
      {"60", 2, 2}, {"-12 ", 3, 3}, {"+7x", 2, 2},   {"65.5", 4, 4}, {".5", 2, 2},
      {"5.", 2, 2}, {"1e5", 3, 1},  {"1E-2z", 4, 1}, {"1e", 1, 1},   {"1e+", 1, 1},
      {"", 0, 0},   {"-", 0, 0},    {"-.", 0, 0},    {".", 0, 0},    {"x1", 0, 0},
      {" 1", 0, 0}, {"0x1F", 1, 1}, {"inf", 0, 0},   {"nan", 0, 0},  {"12,3", 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decimalNumberLength(c.text, true), c.withExponent) << '"' << c.text << '"';
    EXPECT_EQ(decimalNumberLength(c.text, false), c.withoutExponent) << '"' << c.text << '"';
  }
}

// "0x10" must give 0, though strtod alone would read 16.
TEST(DecimalNumber, LeadingNumberAsRepliesAreRead) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"  65.5 wide", 65.5}, {"-3", -3}, {"2e2", 200}, {"1e", 1}, {"abc", 0}, {"0x10", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberForm, SignPositionDigitsAndOneBlank) {
  EXPECT_EQ(numberForm(1), " 1 ");
  EXPECT_EQ(numberForm(0), " 0 ");
  EXPECT_EQ(numberForm(-12), "-12 ");
  // This magnitude does not fit in int64_t, so a signed negation would overflow here.
  EXPECT_EQ(numberForm(INT64_MIN), "-9223372036854775808 ");
}

TEST(GroupedNumber, DigitsInGroupsOfThree) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {3870, "3,870"},
      {12400, "12,400"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(groupedNumber(value), text) << value;
}

}  // namespace
}  // namespace tf
