// Whole crunches pinned byte for byte.  Every folder under golden/ is one
// case: document.txt is crunched with the layout its settings file names and
// must give expected.tmp exactly.  A case that differs leaves what it got in
// the working directory, as golden-<case>.tmp, for a look with a diff tool.
//
// settings holds "key = value" lines ('#' starts a comment line):
//   printer     1 to 5
//   columns     1 or 2
//   margin      on or off
//   graphics    on or off
//   wrap        the wrap point 1 to 255, 0 for the printer's automatic one
//   lines       the lines per mini-page 2 to 100, 0 for automatic
//   name        the document name the headers show
//   tfencoding  the TFENCODING value; without it the variable is unset
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/unicode_text.h"
#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/crunch_writer.h"
#include "crunch/engine/testing/test_printers.h"

namespace tf {
namespace {

namespace fs = std::filesystem;

fs::path goldenDirectory() { return fs::path(__FILE__).parent_path() / "golden"; }

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(goldenDirectory(), ec)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The layout of a case as the menus would leave it before a crunch.
struct GoldenCase {
  CrunchLayout layout;
  std::optional<std::string> tfencoding;
};

GoldenCase readCase(const fs::path& file) {
  std::map<std::string, std::string> values;
  std::istringstream in(readBytes(file));
  std::string line;
  while (std::getline(in, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      ADD_FAILURE() << file << ": no '=' in \"" << line << "\"";
      continue;
    }
    values[trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
  }
  auto take = [&](const std::string& key, const std::string& otherwise) {
    auto found = values.find(key);
    if (found == values.end()) return otherwise;
    std::string value = found->second;
    values.erase(found);
    return value;
  };
  auto onOff = [&](const std::string& key, const std::string& otherwise) {
    const std::string value = take(key, otherwise);
    EXPECT_TRUE(value == "on" || value == "off") << file << ": " << key << " = " << value;
    return value == "on";
  };
  auto number = [&](const std::string& key, int low, int high) {
    const int value = std::stoi(take(key, "0"));
    EXPECT_TRUE(value == 0 || (value >= low && value <= high)) << file << ": " << key << " = " << value;
    return value;
  };

  GoldenCase c;
  const int printer = std::stoi(take("printer", "1"));
  EXPECT_TRUE(printer >= 1 && printer <= 5) << file << ": printer = " << printer;
  const std::string columns = take("columns", "2");
  EXPECT_TRUE(columns == "1" || columns == "2") << file << ": columns = " << columns;
  const bool margin = onOff("margin", "off");
  c.layout = printerLayout(printer, columns == "2", margin);
  c.layout.graphics = onOff("graphics", "on");
  if (const int wrap = number("wrap", kMinWrapPoint, kMaxWrapPoint); wrap != 0) c.layout.wrapPoint = wrap;
  if (const int lines = number("lines", kMinLinesPerPage, kMaxLinesPerPage); lines != 0)
    c.layout.linesPerPage = lines;
  c.layout.documentName = take("name", "document.txt");
  if (values.count("tfencoding") != 0) c.tfencoding = take("tfencoding", "");
  for (const auto& [key, value] : values) ADD_FAILURE() << file << ": unknown key " << key;
  return c;
}

std::string crunch(const CrunchLayout& layout, const std::optional<std::string>& tfencoding,
                   const std::string& document) {
  std::string bytes;
  LineReader input = LineReader::fromMemory(document);
  CrunchWriter output(&bytes);
  CrunchObserver quiet;
  CrunchResult result;
  CrunchLayout crunched = layout;
  crunched.encoding = documentEncoding(tfencoding);
  runCrunch(crunched, result, input, output, quiet);
  output.close();
  return bytes;
}

// A line of the crunched file as C++ would spell it, at most 160 bytes.
std::string shown(const std::string& bytes, size_t start) {
  const size_t end = std::min(bytes.find("\r\n", start), bytes.size());
  std::string text = "\"";
  for (size_t i = start; i < end && i < start + 160; ++i) {
    const auto ch = static_cast<unsigned char>(bytes[i]);
    if (ch >= 32 && ch < 127 && ch != '"' && ch != '\\') {
      text += static_cast<char>(ch);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", ch);
      text += escaped;
    }
  }
  if (end > start + 160) text += "...";
  return text + "\"";
}

// Where two crunched files part: the byte, its line and column, the block
// and the line inside it, and both lines.
std::string firstDifference(const std::string& expected, const std::string& actual, int linesPerPage) {
  const size_t common = std::min(expected.size(), actual.size());
  size_t at = 0;
  while (at < common && expected[at] == actual[at]) ++at;
  size_t lineStart = 0;
  int64_t line = 1;
  for (size_t i = 0; i < at; ++i) {
    if (expected[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  const int64_t blockLines = linesPerPage + 4;
  std::ostringstream out;
  out << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
      << actual.size() << "): line " << line << ", column " << (at - lineStart + 1) << "; block "
      << ((line - 1) / blockLines + 1) << ", its line " << ((line - 1) % blockLines + 1) << " of "
      << blockLines << "\n  expected " << shown(expected, lineStart) << "\n  got      "
      << shown(actual, lineStart);
  return out.str();
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, CrunchesToTheExpectedFile) {
  const fs::path folder = goldenDirectory() / GetParam();
  const GoldenCase c = readCase(folder / "settings");
  const CrunchLayout& layout = c.layout;
  const std::string expected = readBytes(folder / "expected.tmp");
  const std::string actual = crunch(layout, c.tfencoding, readBytes(folder / "document.txt"));
  if (actual == expected) return;
  const fs::path kept = fs::current_path() / ("golden-" + GetParam() + ".tmp");
  std::ofstream(kept, std::ios::binary) << actual;
  ADD_FAILURE() << firstDifference(expected, actual, layout.linesPerPage) << "\n  the crunch gave " << kept;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(GoldenCases, AreFoundAndComplete) {
  const std::vector<std::string> names = caseNames();
  EXPECT_GE(names.size(), 6u) << "in " << goldenDirectory();
  for (const std::string& name : names) {
    for (const char* file : {"document.txt", "settings", "expected.tmp"}) {
      EXPECT_TRUE(fs::is_regular_file(goldenDirectory() / name / file)) << name << "/" << file;
    }
  }
}

}  // namespace
}  // namespace tf
