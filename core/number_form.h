// Number texts shared by screens and files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tf {

// The number form of every number written into a screen text or a file: a
// sign position (blank, or "-" when negative), the digits, one trailing blank.
// numberForm(1) is " 1 ", numberForm(-12) is "-12 ".
std::string numberForm(int64_t value);

// A count as people read it in running text, its digits in groups of three:
// 3870 is "3,870", 12400000 is "12,400,000"; "-" before a negative one.
std::string groupedNumber(int64_t value);

// How many bytes at the start of text form a decimal number: an optional
// sign, digits with an optional fraction (at least one digit in all) and,
// when exponent is set, an optional exponent with its digits.  0 when the
// text does not start with a number.  Never hexadecimal, "inf" or "nan".
size_t decimalNumberLength(std::string_view text, bool exponent);

// The number a text that decimalNumberLength accepted holds.
double decimalValue(std::string_view number);

// The numeric value at the start of a text, as the menus and the environment
// read replies: leading blanks skipped, an optional sign, digits with an
// optional fraction and exponent.  A text that does not start with a number
// is 0.
double leadingNumber(std::string_view text);

// A value rounded to the nearest integer, halves to the even neighbour (65.5
// gives 66, 64.5 gives 64); nothing when the result leaves the 16-bit range.
std::optional<int16_t> roundToInt16(double value);

// Every control byte (below 32, and 127) turned into "?", one for one, so a
// name with a line feed or an escape in it cannot add lines to a page or
// send commands to a printer or terminal, and keeps its length.
std::string withoutControlBytes(std::string_view text);

// Letters a-z turned into upper case; every other byte unchanged.  Names are
// shown this way but opened exactly as typed.
std::string upperCase(std::string_view text);

}  // namespace tf
