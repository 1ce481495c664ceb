// The settings file TERSEFIL.CFG and the colour file MCOLOR.DAT: one value a
// line, every line ended by CR LF, numbers in the number form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/line_reader.h"
#include "core/settings.h"

namespace tf {

// Reads values one a line from a settings-style file.  Any value that cannot
// be read (the file ends, the line is not a number, the number leaves the
// 16-bit range, a line is absurdly long) makes it fail from then on.
class ValueReader {
 public:
  explicit ValueReader(const std::string& path);
  bool ok() const { return in_.has_value(); }
  // Leading blanks skipped, an optional sign, the digits (a fraction is
  // rounded), then only blanks.
  std::optional<int16_t> readNumber();
  // Leading blanks skipped; the text runs to the end of the line, or to a
  // comma if the line holds one; a text starting with a double quote runs to
  // the closing quote.
  std::optional<std::string> readText();

 private:
  std::optional<std::string> nextLine();
  std::optional<LineReader> in_;  // none once a read has failed
};

// Reads dataPath + "TERSEFIL.CFG" into the saved layout values, the data path
// and the three layout flags; configLoadFailed := 1 when that fails part way.
void loadConfiguration(Settings& settings);

// Reads dataPath + "MCOLOR.DAT" into the screen colours (7 on 0 first).
// True when all three values were read.
bool readScreenColors(Settings& settings);

// The two files' contents, and writing them whole (atomically).
std::string configurationText(const Settings& settings);
std::string screenColorsText(const Settings& settings);
bool writeConfigurationFile(const Settings& settings, std::string& error);
bool writeScreenColorsFile(const Settings& settings, std::string& error);

// A wrap point or lines per mini-page that the crunch cannot use counts as 0
// (automatic).
int16_t usableWrapPoint(int16_t value);
int16_t usableLinesPerPage(int16_t value);

}  // namespace tf
