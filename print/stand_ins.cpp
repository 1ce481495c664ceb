/*
 * Keeps the tally of characters a job printed as something else and words it for the user.
 * countStandIn adds to the caller's PrintStandIns and files the character in one of two lists, by
 * whether font packages were missing. reasons turns each list that is not empty into a clause;
 * standInMessage joins the clauses on one line, standInPanelLines gives each its own.
 */
#include "print/stand_ins.h"

#include <algorithm>
#include <cstdio>

namespace tf {
namespace {

constexpr size_t kPanelWidth = 57;

std::string codePoint(char32_t ch) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
  return text;
}

void remember(std::vector<char32_t>& seen, char32_t ch) {
  // One more than a message names, so it can tell there are more.
  if (seen.size() > kStandInsNamed) return;
  // The list holds at most kStandInsNamed + 1 entries, so a linear search is cheap enough to run
  // for each character.
  if (std::find(seen.begin(), seen.end(), ch) == seen.end()) seen.push_back(ch);
}

// "no font has U+1F600 U+1F601 ...": as many characters as fit in width
// and the message names.
std::string why(const std::string& lead, const std::vector<char32_t>& chars, size_t width) {
  std::string text = lead;
  size_t named = 0;
  for (; named < chars.size() && named < kStandInsNamed; ++named) {
    const std::string next = " " + codePoint(chars[named]);
    // Room is kept for " ..." unless this is the last character to name.
    const bool last = named + 1 == chars.size();
    // With width 57, a lead of 40 and codes such as " U+1F600" (8), the first makes 48; a second
    // fits if it is the last (56) but not if " ..." must follow (60). The first is named even when
    // too wide, which is why standInPanelLines still cuts its lines.
    if (text.size() + next.size() + (last ? 0 : 4) > width && named > 0) break;
    text += next;
  }
  if (named < chars.size()) text += " ...";
  return text;
}

std::vector<std::string> reasons(const PrintStandIns& s, size_t width) {
  std::vector<std::string> out;
  if (!s.fontMissing.empty())
    out.push_back(why("install " + s.missingPackages + " for", s.fontMissing, width));
  if (!s.noGlyph.empty())
    out.push_back(why(s.fromFonts ? "no font has" : "the printer has no", s.noGlyph, width));
  return out;
}

std::string counted(const PrintStandIns& s) {
  return std::to_string(s.characters) +
         (s.characters == 1 ? " character printed as a stand-in" : " characters printed as stand-ins");
}

}  // namespace

void countStandIn(PrintStandIns& standIns, char32_t ch, std::string_view missingPackages) {
  ++standIns.characters;
  if (missingPackages.empty()) {
    remember(standIns.noGlyph, ch);
    return;
  }
  remember(standIns.fontMissing, ch);
  // Each package once, in the order first missed.
  size_t from = 0;
  while (from < missingPackages.size()) {
    size_t and_ = missingPackages.find(" and ", from);
    if (and_ == std::string_view::npos) and_ = missingPackages.size();
    const std::string package(missingPackages.substr(from, and_ - from));
    if (standIns.missingPackages.find(package) == std::string::npos)
      standIns.missingPackages += (standIns.missingPackages.empty() ? "" : " and ") + package;
    // Steps over the five characters of " and "; after the last package this passes the end and
    // stops the loop.
    from = and_ + 5;
  }
}

std::string standInMessage(const PrintStandIns& standIns) {
  if (standIns.characters == 0) return "";
  std::string message = counted(standIns);
  const std::vector<std::string> told = reasons(standIns, std::string::npos);
  for (size_t i = 0; i < told.size(); ++i) message += (i == 0 ? " (" : "; ") + told[i];
  if (!told.empty()) message += ")";
  return message;
}

std::vector<std::string> standInPanelLines(const PrintStandIns& standIns) {
  if (standIns.characters == 0) return {};
  std::vector<std::string> lines = {counted(standIns) + ":"};
  for (std::string& reason : reasons(standIns, kPanelWidth)) lines.push_back(reason.substr(0, kPanelWidth));
  return lines;
}

}  // namespace tf
