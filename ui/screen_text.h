// Texts fitted to the room a screen has for them.
#pragma once

#include <string>
#include <string_view>

namespace tf {

// A text of at most width cells: a longer one keeps its end behind "...", so
// the name at the end of a path stays readable.
std::string shortenedFromLeft(std::string_view text, size_t width);

// The text without the blanks at its end.
std::string withoutTrailingBlanks(std::string_view text);

// A piece written times times: the runs of box characters.
std::string repeated(std::string_view piece, int times);

}  // namespace tf
