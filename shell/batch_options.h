// The command line of batch mode: tersefile --batch [OPTIONS] DOCUMENT...
// Every option holds for the run only; no settings file is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/paper.h"

namespace tf {

struct BatchOptions {
  std::vector<std::string> documents;   // "-" is standard input
  std::optional<std::string> printer;   // "1" to "5"
  std::optional<std::string> columns;   // the flag text, "1-COL]" or "2-COL]"
  std::optional<int16_t> wrapPoint;     // 0 automatic, else 1-255
  std::optional<int16_t> linesPerPage;  // 0 automatic, else 2-100
  bool margin = false;
  std::optional<std::string> graphics;  // the flag text, "ON]" or "OFF]"
  std::optional<std::string> output;    // a TFPRINTER form, or "-"
  std::optional<std::string> crunched;  // where the crunched file is kept
  std::optional<Paper> paper;
  bool report = false;
  bool quiet = false;  // no progress line, no summary
  bool help = false;
  // For a CUPS printer, as lp and lpr take them: -P QUEUE or -d QUEUE makes
  // the output cups:QUEUE; -n copies, --sides, --title go with every job.
  std::optional<std::string> queue;
  std::optional<int> copies;         // 1 to 999
  std::optional<std::string> sides;  // one-sided, two-sided-long-edge, two-sided-short-edge
  std::optional<std::string> title;  // the title of every job
  bool version = false;
  // Whether the run asks for something only a CUPS printer does.
  bool asksCups() const { return copies || sides || title; }
};

// The words after --batch.  Nothing, and why in error, when they are not a
// usable command line: an unknown option, a missing or unusable value.  No
// document named is standard input ("-").
std::optional<BatchOptions> parseBatchOptions(const std::vector<std::string>& words, std::string& error);

// Whether a word is one of batch mode's options, in any of its forms
// (--name, --name=value, -x, -xvalue).
bool isBatchOption(const std::string& word);

}  // namespace tf
