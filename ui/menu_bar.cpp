#include "ui/menu_bar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/number_form.h"
#include "platform/cp437.h"
#include "ui/dialogs.h"
#include "ui/screen_text.h"

namespace tf {

std::string shortenForDisplay(std::string_view text, size_t maxLength) {
  if (text.size() <= maxLength) return std::string(text);
  const std::string_view marker = "...";
  size_t open = text.find('[');
  size_t close = text.rfind(']');
  if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
    std::string_view head = text.substr(0, open + 1);
    std::string_view tail = text.substr(close);
    std::string_view inside = text.substr(open + 1, close - open - 1);
    size_t fixed = head.size() + marker.size() + tail.size();
    if (fixed < maxLength) {
      size_t room = maxLength - fixed;  // less than inside.size(): the whole text did not fit
      return std::string(head) + std::string(marker) + std::string(inside.substr(inside.size() - room)) +
             std::string(tail);
    }
  }
  return shortenedFromLeft(text, maxLength);
}

namespace {

using platform::cp437;

constexpr int kMaxItems = 9;

class MenuBar {
 public:
  MenuBar(App& app, const MenuTable& table, int16_t foreColor, int16_t backColor, int16_t backgroundChar,
          const std::string& mousePresent)
      : console_(app.console),
        app_(app),
        foreColor_(foreColor),
        backColor_(backColor),
        background_(static_cast<char>(backgroundChar & 0xFF)),
        mousePresent_(mousePresent) {
    while (menuCount_ < static_cast<int>(table.size()) && !table[menuCount_][kMenuTitle].empty())
      ++menuCount_;
    int column = 2;
    for (int m = 0; m <= menuCount_; ++m) {
      Menu menu;
      menu.column = column;
      if (m < static_cast<int>(table.size())) {
        menu.title = table[m][kMenuTitle];
        for (int i = 1; i <= kMaxItems && !table[m][i].empty(); ++i)
          menu.items.push_back(shortenForDisplay(table[m][i], kMaxMenuItem));
        menu.description = table[m][kMenuDescription].substr(0, kMaxDescription);
      }
      column += static_cast<int>(menu.title.size());
      menus_.push_back(std::move(menu));
    }
    for (int m = 0; m < menuCount_; ++m) {
      const std::string& title = menus_[m].title;
      size_t first = title.find_first_not_of(' ');
      hotLetters_ += first == std::string::npos ? ' ' : upperCase(title.substr(first, 1))[0];
    }
  }

  int16_t run(const std::string& windowTitle, int nextMenu, int nextItem) {
    drawScreen();
    drawBar(shortenForDisplay(windowTitle, kMaxWindowTitle));

    // Past the one-past-the-end place, or below 0: the first menu.
    menu_ = nextMenu >= 0 && nextMenu <= menuCount_ ? nextMenu : 0;
    item_ = nextItem == 0 ? 1 : nextItem;
    highlighted_ = 1;
    drawDropdown();
    mainPass();

    for (;;) {
      std::string key = waitForKey();
      if (key.size() >= 2) {
        uint8_t code = static_cast<uint8_t>(key.back());
        if (code != key::kRight && code != key::kLeft && code != key::kDown && code != key::kUp) continue;
        previousMenu_ = menu_;
        if (code == key::kRight || code == key::kLeft) {
          int last = std::max(menuCount_ - 1, 0);
          if (code == key::kRight)
            menu_ = menu_ + 1 > last ? 0 : menu_ + 1;
          else
            menu_ = menu_ - 1 < 0 ? last : menu_ - 1;
          hotPosition_ = menu_;
          item_ = highlighted_ = 1;
          drawDropdown();
        } else {
          item_ += code == key::kDown ? 1 : -1;
          moveHighlight();
        }
        mainPass();
        continue;
      }

      const uint8_t ch = static_cast<uint8_t>(upperCase(key)[0]);
      if (ch == key::kEscape) return finish(-1);
      if (ch == key::kEnter) return finish(10 * menu_ + highlighted_);
      const int count = itemCount();
      if (ch >= '1' && ch <= '9' && ch - '0' <= count) {
        item_ = ch - '0';
        moveHighlight();
        return finish(10 * menu_ + highlighted_);
      }
      if (openByHotLetter(static_cast<char>(ch))) mainPass();
    }
  }

 private:
  struct Menu {
    std::string title;
    std::vector<std::string> items;
    std::string description;
    int column = 2;  // of the title on row 2
  };

  void normal() { console_.setColor(foreColor_, backColor_); }
  void highlight() { console_.setColor(15, foreColor_); }
  void put(int row, int col, const std::string& text) {
    console_.locate(row, col);
    console_.printText(text);
  }
  int itemCount() const { return static_cast<int>(menus_[menu_].items.size()); }

  int16_t finish(int choice) {
    normal();
    return static_cast<int16_t>(choice);
  }

  void drawScreen() {
    normal();
    const std::string fill(80, background_);
    for (int r = 1; r <= Console::kRows; ++r) put(r, 1, fill);
    highlight();
    put(25, 1, std::string(80, ' '));
    normal();
    put(15, 10, cp437("╔") + repeated(cp437("═"), 58) + cp437("╗"));
    for (int r = 16; r <= 18; ++r) put(r, 10, cp437("║") + std::string(58, ' ') + cp437("║"));
    put(19, 10, cp437("╚") + repeated(cp437("═"), 58) + cp437("╝"));
    const std::string name = "Tersefile 4.5";
    put(16, static_cast<int>(std::nearbyint((80 - static_cast<int>(name.size())) / 2.0)), name);
  }

  void drawBar(const std::string& title) {
    const int length = static_cast<int>(title.size());
    const int h = (78 - length) / 2;
    const int e = 78 - 2 * h - length;  // 1 for a title of odd length
    put(1, 1, cp437("╔") + repeated(cp437("═"), h) + title + repeated(cp437("═"), e + h) + cp437("╗"));
    put(2, 1, cp437("║") + std::string(78, ' ') + cp437("║"));
    console_.locate(2, 2);
    for (int m = 0; m < menuCount_; ++m) console_.printText(menus_[m].title);
    drawPlainBottomBorder();
  }

  void drawPlainBottomBorder() { put(3, 1, cp437("╚") + repeated(cp437("═"), 78) + cp437("╝")); }

  // Erases the dropdown on screen and draws the current menu's, joined to
  // the bar by an opening under its title.
  void drawDropdown() {
    normal();
    const std::string erase(shownWidest_ + 6, background_);
    for (int r = 4; r <= shownCount_ + 5; ++r) put(r, dropColumn_ - 1, erase);

    const Menu& menu = menus_[menu_];
    shownCount_ = itemCount();
    shownWidest_ = 0;
    for (const auto& item : menu.items) shownWidest_ = std::max(shownWidest_, static_cast<int>(item.size()));
    // Also for a menu without items, so no opening is left under the title
    // of the menu before.
    drawPlainBottomBorder();
    if (shownCount_ == 0) return;

    const int widest = shownWidest_;
    const int titleColumn = menu.column;
    const int titleLength = static_cast<int>(withoutTrailingBlanks(menu.title).size());
    const int gap = std::max(titleLength - 1, 0);
    dropColumn_ = widest + titleColumn > 78 ? 76 - widest : titleColumn - 5;
    dropColumn_ = std::max(dropColumn_, 2);
    const int right = dropColumn_ + widest + 4;

    put(3, titleColumn, cp437("╗") + std::string(gap, ' ') + cp437("╔"));
    put(4, dropColumn_ - 1, cp437("╔") + repeated(cp437("═"), titleColumn - dropColumn_));
    put(4, titleColumn,
        cp437("╝") + std::string(gap, ' ') + cp437("╚") +
            repeated(cp437("═"), right - (titleColumn + gap + 2)));
    put(4, right, cp437("╗"));
    for (int i = 1; i <= shownCount_; ++i) {
      std::string text = menu.items[i - 1];
      text.resize(widest + 1, ' ');
      put(i + 4, dropColumn_ - 1, cp437("║") + std::to_string(i) + ". " + text + cp437("║"));
    }
    put(shownCount_ + 5, dropColumn_ - 1, cp437("╚") + repeated(cp437("═"), widest + 4) + cp437("╝"));
    moveHighlight();
  }

  std::string itemLabel(int i) const { return std::to_string(i) + ". " + menus_[menu_].items[i - 1]; }

  void moveHighlight() {
    const int count = itemCount();
    if (count == 0) return;
    if (item_ > count) item_ = 1;
    if (item_ < 1) item_ = count;
    normal();
    if (highlighted_ >= 1 && highlighted_ <= count)
      put(highlighted_ + 4, dropColumn_, itemLabel(highlighted_));
    highlight();
    put(item_ + 4, dropColumn_, itemLabel(item_));
    highlighted_ = item_;
  }

  void mainPass() {
    normal();
    // The previous title in full; at least as wide as its highlight, which
    // for the empty place past the last menu is a single blank.
    const Menu& previous = menus_[previousMenu_];
    std::string plain = previous.title;
    plain.resize(std::max(plain.size(), withoutTrailingBlanks(plain).size() + 1), ' ');
    put(2, previous.column, plain);
    if (mouseIsPresent(mousePresent_)) console_.mouseHide();
    highlight();
    const Menu& menu = menus_[menu_];
    put(2, menu.column, withoutTrailingBlanks(menu.title) + " ");
    const int q = (80 - static_cast<int>(menu.description.size())) / 2;
    // At most 80 characters from column 1: the console does not scroll
    // until a character follows column 80.
    put(25, 1, std::string(q, ' ') + menu.description + std::string(q, ' '));
    normal();
  }

  // Keys, and while a button is held, the keys its clicks stand for; the
  // held button gives its key again at every poll.
  std::string waitForKey() {
    // Without a mouse nothing but a key can happen: wait for one.
    if (!mouseIsPresent(mousePresent_)) return console_.waitKey();
    std::string pending;
    while (pending.empty()) {
      pollMouse(app_, mouseCol_, mouseRow_, mouseButton_, mousePresent_);
      if (buttonIsDown(mouseButton_))
        pending = clickKey(mouseCol_, mouseRow_);
      else
        pending = console_.readKey();
    }
    return pending;
  }

  // x, y: the pointer's 0-based cell.  Any cell that is not background gives
  // the row less 3 as a key, so a click on row 4 + i (items, their borders)
  // acts as the digit i; other rows give texts the key rules ignore.  On the
  // bar a click on a title gives its hot letter: the character after the
  // blank before the clicked word.
  std::string clickKey(int x, int y) {
    std::string pending;
    if (console_.cellChar(y + 1, x + 1) != static_cast<uint8_t>(background_)) pending = std::to_string(y - 3);
    if (y == 1 && console_.cellChar(2, x + 1) != ' ') {
      int col = x + 1;
      while (col >= 1 && console_.cellChar(2, col) != ' ') --col;
      pending = col >= 1 ? std::string(1, static_cast<char>(console_.cellChar(2, col + 1))) : "";
    }
    return pending;
  }

  // Opens the next menu with this hot letter after the last one found, from
  // the start when none follows; titles sharing a letter are thus stepped
  // through.  False when no title has it.
  bool openByHotLetter(char letter) {
    size_t found = hotLetters_.find(letter, static_cast<size_t>(hotPosition_));
    if (found == std::string::npos) found = hotLetters_.find(letter);
    if (found == std::string::npos) return false;
    hotPosition_ = static_cast<int>(found) + 1;
    previousMenu_ = menu_;
    menu_ = static_cast<int>(found);
    item_ = highlighted_ = 1;
    drawDropdown();
    return true;
  }

  Console& console_;
  App& app_;
  const int foreColor_;
  const int backColor_;
  const char background_;
  const std::string mousePresent_;

  std::vector<Menu> menus_;  // menuCount_ + 1: the last is the empty place past the end
  int menuCount_ = 0;
  std::string hotLetters_;

  int menu_ = 0;
  int previousMenu_ = 0;
  int item_ = 0;
  int highlighted_ = 0;
  int shownCount_ = 0;   // items of the dropdown on screen
  int shownWidest_ = 0;  // its widest item
  int dropColumn_ = 2;   // text column of the dropdown; its left border is one further left
  // Hot-letter search: a 1-based position, the next search starts after it.
  // An arrow sets it to the new menu's 0-based index, so the search starts at
  // that menu itself.
  int hotPosition_ = 0;

  int16_t mouseCol_ = 0;
  int16_t mouseRow_ = 0;
  std::string mouseButton_ = kButtonUp;
};

}  // namespace

int16_t runMenuBar(App& app, const MenuTable& menuTable, int16_t foreColor, int16_t backColor,
                   int16_t backgroundChar, const std::string& windowTitle, int16_t nextMenu, int16_t nextItem,
                   const std::string& mousePresent) {
  MenuBar bar(app, menuTable, foreColor, backColor, backgroundChar, mousePresent);
  return bar.run(windowTitle, nextMenu, nextItem);
}

}  // namespace tf
