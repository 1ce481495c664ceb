/*
 * Loads and saves two small text files in the data directory, TERSEFIL.CFG and MCOLOR.DAT, with
 * one value on each line in a fixed order. ValueReader hands out the lines as numbers or texts,
 * and once a read fails it drops its stream, so later reads fail too. The loaders chain their
 * reads and stop at the first failure. TERSEFIL.CFG can itself replace the data path, so load it
 * before the colours if they are to come from the directory it names.
 */
#include "shell/settings_files.h"

#include <cctype>
#include <cstdlib>

#include "core/number_form.h"
#include "platform/atomic_file.h"

namespace tf {
namespace {

std::string skipBlanks(const std::string& line) {
  size_t i = line.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : line.substr(i);
}

std::string lines(std::initializer_list<std::string> values) {
  std::string out;
  for (const auto& v : values) out += v + "\r\n";
  return out;
}

}  // namespace

ValueReader::ValueReader(const std::string& path) {
  try {
    in_.emplace(path);
    // No line of these files is longer than a path; a longer one means the
    // file is not one of ours.
    in_->limitLines(LineReader::kTextFileLimit, LongLines::fail);
  } catch (const FileError&) {
    // A file that cannot be opened leaves the reader without a stream, so it behaves like an empty
    // file and the caller sees no exception.
    in_.reset();
  }
}

std::optional<std::string> ValueReader::nextLine() {
  if (!in_) return std::nullopt;
  try {
    if (!in_->atEnd()) return std::string(in_->nextLine());
  } catch (const FileError&) {
  }
  // The end of the file and a read error both arrive here and look the same to the caller.
  in_.reset();
  return std::nullopt;
}

std::optional<int16_t> ValueReader::readNumber() {
  auto line = nextLine();
  if (!line) return std::nullopt;
  std::string text = skipBlanks(*line);
  size_t end = text.find_last_not_of(' ');
  text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
  // The whole value must be one number.
  std::optional<int16_t> value;
  // A line "55x" is refused because the number covers only part of it, and an empty line is
  // refused as well.
  if (!text.empty() && decimalNumberLength(text, false) == text.size())
    value = roundToInt16(decimalValue(text));
  if (!value) in_.reset();
  return value;
}

std::optional<std::string> ValueReader::readText() {
  auto line = nextLine();
  if (!line) return std::nullopt;
  std::string text = skipBlanks(*line);
  // Quotes protect commas: "A,B" in quotes gives A,B, while the same text without them gives A.
  // With no closing quote, the rest of the line is taken.
  if (!text.empty() && text.front() == '"') {
    size_t closing = text.find('"', 1);
    return text.substr(1, closing == std::string::npos ? std::string::npos : closing - 1);
  }
  size_t comma = text.find(',');
  return comma == std::string::npos ? text : text.substr(0, comma);
}

// An out-of-range value such as 256 becomes 0 but does not count as a failed read, so loading goes
// on.
int16_t usableWrapPoint(int16_t value) { return value >= 1 && value <= 255 ? value : 0; }
int16_t usableLinesPerPage(int16_t value) { return value >= 2 && value <= 100 ? value : 0; }

namespace {

// Each value goes straight into its field, so what was read before a failure
// stays; false once a value cannot be read.
bool readInto(ValueReader& in, int16_t& field, int16_t (*usable)(int16_t) = nullptr) {
  auto value = in.readNumber();
  if (value) field = usable ? usable(*value) : *value;
  return value.has_value();
}

bool readInto(ValueReader& in, std::string& field) {
  auto value = in.readText();
  if (value) field = *value;
  return value.has_value();
}

}  // namespace

void loadConfiguration(Settings& s) {
  ValueReader in(s.saved.dataPath + "TERSEFIL.CFG");
  // The order of the reads is the file format and must match configurationText. The reader was
  // built from the old data path, so replacing that field halfway does not disturb it.
  bool complete = readInto(in, s.saved.savedWrapPoint, usableWrapPoint) &&
                  readInto(in, s.saved.savedLinesPerPage, usableLinesPerPage) &&
                  readInto(in, s.saved.dataPath) && readInto(in, s.saved.graphicsFlag) &&
                  readInto(in, s.saved.columnsFlag) && readInto(in, s.saved.leftMarginFlag);
  // The run's layout values change only after all six values were read; a partial load leaves them
  // as they were.
  if (!complete) {
    s.run.configLoadFailed = 1;
    return;
  }
  s.run.wrapPoint = s.saved.savedWrapPoint;
  s.run.linesPerPage = s.saved.savedLinesPerPage;
}

bool readScreenColors(Settings& s) {
  // Set before the file is opened, so a missing file leaves 7 on 0. The background character gets
  // no default here and keeps its earlier value.
  s.saved.colors.foreColor = 7;
  s.saved.colors.backColor = 0;
  ValueReader in(s.saved.dataPath + "MCOLOR.DAT");
  return readInto(in, s.saved.colors.foreColor) && readInto(in, s.saved.colors.backColor) &&
         readInto(in, s.saved.colors.backgroundChar);
}

std::string configurationText(const Settings& s) {
  return lines({numberForm(s.saved.savedWrapPoint), numberForm(s.saved.savedLinesPerPage), s.saved.dataPath,
                s.saved.graphicsFlag, s.saved.columnsFlag, s.saved.leftMarginFlag});
}

std::string screenColorsText(const Settings& s) {
  return lines({numberForm(s.saved.colors.foreColor), numberForm(s.saved.colors.backColor),
                numberForm(s.saved.colors.backgroundChar)});
}

bool writeConfigurationFile(const Settings& s, std::string& error) {
  // The data path is both the directory written to and a line of the file, so changing it also
  // moves the next save.
  return platform::writeFileAtomically(s.saved.dataPath + "TERSEFIL.CFG", configurationText(s), error);
}

bool writeScreenColorsFile(const Settings& s, std::string& error) {
  return platform::writeFileAtomically(s.saved.dataPath + "MCOLOR.DAT", screenColorsText(s), error);
}

}  // namespace tf
