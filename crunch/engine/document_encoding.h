// The character set of the documents the crunch reads.  Documents today are
// mostly UTF-8: a line that is valid UTF-8 and holds characters beyond ASCII
// becomes code page 437, one byte a character, before it is cleaned, so
// wrapping counts characters and the printer gets its own character set.
// The environment variable TFENCODING=cp437 keeps every byte as it is read.
#pragma once

#include <optional>
#include <string>

#include "core/unicode_text.h"
#include "crunch/engine/crunch_pass.h"
#include "platform/cp437.h"

namespace tf {

// Turns each line that is valid UTF-8 into code page 437, in place.
class Utf8LineConverter : public LineConverter {
 public:
  // Only lines with bytes of 128 or more can change.
  bool changes(std::string_view line) const override { return !platform::isAscii(line); }
  void convert(std::string& line) override;
  bool changesOnlyHighBytes() const override { return true; }
};

// The converter the crunch applies to every line read for an encoding
// named by TFENCODING: nullptr (none) for code page 437.  The converter
// keeps no state and lives until the program ends.
LineConverter* documentLineConverter(const std::optional<std::string>& tfencoding);

}  // namespace tf
