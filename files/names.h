// File names and paths between the disk, the keyboard and the screen.  Paths
// are kept as the disk has them (UTF-8 here); the keyboard and the screen
// speak code page 437.
#pragma once

#include <string>

#include "ui/screen_text.h"  // shortenedFromLeft, used with these

namespace tf {

// A path or name as the code page 437 screen shows it: UTF-8 characters
// become their code page 437 bytes where the code page has them, control
// bytes "?".
std::string screenText(const std::string& onDisk);

// A typed reply (code page 437 bytes) as the disk spells it: bytes beyond
// ASCII become the UTF-8 form of the character they show.
std::string diskText(const std::string& typed);

}  // namespace tf
