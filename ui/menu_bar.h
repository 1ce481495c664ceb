// The pull-down menu bar of the main screen: it draws the whole screen
// (background, title box, the bar with the window title, one open dropdown
// and the status line) and lets the user choose an item with the keyboard or
// the mouse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/app.h"

namespace tf {

// 8 menus of 11 texts.  Entry 0 is the title as the bar shows it: a blank,
// the hot letter, the rest of the word, two blanks (" F)ile  "); the menus end
// at the first empty title.  Entries 1-9 are the items, ending at the first
// empty one; entry 10 is the description shown in the status line.
using MenuTable = std::array<std::array<std::string, 11>, 8>;
inline constexpr int kMenuTitle = 0;
inline constexpr int kMenuDescription = 10;

// The widest texts the screen has room for: the window title between the
// corners of the top border, a dropdown item whose box still ends at column
// 80, a status line.
inline constexpr size_t kMaxWindowTitle = 78;
inline constexpr size_t kMaxMenuItem = 74;
inline constexpr size_t kMaxDescription = 80;

// A text cut to at most maxLength characters for display.  Texts that grow
// with a path hold it in brackets (" Crunch current file [/HOME/...]",
// "╡ Tersefile 4.5 -- [/home/...] ╞"): everything up to the first "[" and
// from the last "]" on is kept, and of the path between them its end, after
// "...", as much as fits, since the end names the file.  A text without such
// brackets, or whose parts outside them leave no room, keeps its end after
// "...".  A text that fits is returned unchanged.
std::string shortenForDisplay(std::string_view text, size_t maxLength);

// Draws the main screen and waits for a choice: 10 x menu (0-based) + item
// number, or -1 for Esc.  nextMenu and nextItem say which menu to open and
// which item to highlight first (item 0 means 1); nextMenu one past the last
// menu opens none, and Enter there returns 10 x menu count + 1.  mousePresent
// "YES" takes clicks as well as keys.  A window title longer than 78
// characters or items longer than 74 are shortened for display with
// shortenForDisplay.  Returns with the normal colours set.
int16_t runMenuBar(App& app, const MenuTable& menuTable, int16_t foreColor, int16_t backColor,
                   int16_t backgroundChar, const std::string& windowTitle, int16_t nextMenu, int16_t nextItem,
                   const std::string& mousePresent);

}  // namespace tf
