/*
 * Turns the command line's words into a BatchOptions in one pass from left to right. Documents are
 * collected in the order given, flags set a bool, and an option with a value is looked up in a
 * table whose entry checks the value and stores it. The first unusable word ends the parse with a
 * message and no options. Rules that join two options wait until the last word is read, so the
 * order of the options does not matter to them. isBatchOption uses the same lookups, so both agree
 * on the names.
 */
#include "shell/batch_options.h"

#include <cstdlib>
#include <functional>

#include "core/settings.h"

namespace tf {
namespace {

// A whole number of at most three digits and nothing else, or nothing.
std::optional<int> smallNumber(const std::string& text) {
  // Three digits at most keep atoi far from overflow. Leading zeros pass, so "007" is 7, while a
  // sign, a blank or "6x" is refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::atoi(text.c_str());
}

// Zero passes whatever low is, since it stands for automatic: with 2 to 100, "0" gives 0, "1"
// gives nothing and "100" gives 100. The upper limits the callers pass fit int16_t.
std::optional<int16_t> numberInRange(const std::string& text, int low, int high) {
  const auto n = smallNumber(text);
  if (!n || (*n != 0 && (*n < low || *n > high))) return std::nullopt;
  return static_cast<int16_t>(*n);
}

// The result is always false, so that a take function can store its message and fail in one return
// statement.
bool refuse(std::string& error, const char* why) {
  error = why;
  return false;
}

// One option that needs a value. An entry with an empty name has only its short letter, and one
// with shortName 0 has only its long name.
struct ValueOption {
  const char* name;
  char shortName;  // 0: none
  // Takes the value into options; false when the value is not usable, with
  // what it should be in error.
  std::function<bool(BatchOptions&, const std::string&, std::string&)> take;
};

const ValueOption kValueOptions[] = {
    {"printer", 'p',
     [](BatchOptions& o, const std::string& v, std::string& e) {
       if (v.size() != 1 || v[0] < '1' || v[0] > '5') return refuse(e, "the printer type is 1, 2, 3, 4 or 5");
       o.printer = v;
       return true;
     }},
    {"columns", 0,
     [](BatchOptions& o, const std::string& v, std::string& e) {
       if (v != "1" && v != "2") return refuse(e, "the columns are 1 or 2");
       o.columns = v == "1" ? kOneColumn : kTwoColumns;
       return true;
     }},
    {"wrap", 0,
     [](BatchOptions& o, const std::string& v, std::string& e) {
       o.wrapPoint = numberInRange(v, 1, 255);
       // Tests whether a number is there, not what it is: 0 for automatic is a present value and
       // so is accepted.
       return o.wrapPoint || refuse(e, "the wrap point is 1 to 255, or 0 for automatic");
     }},
    {"lines", 0,
     [](BatchOptions& o, const std::string& v, std::string& e) {
       o.linesPerPage = numberInRange(v, 2, 100);
       return o.linesPerPage || refuse(e, "the lines per mini-page are 2 to 100, or 0 for automatic");
     }},
    {"graphics", 0,
     [](BatchOptions& o, const std::string& v, std::string& e) {
       if (v != "yes" && v != "no") return refuse(e, "graphics are yes or no");
       o.graphics = v == "yes" ? kFlagOn : kFlagOff;
       return true;
     }},
    {"output", 'o',
     [](BatchOptions& o, const std::string& v, std::string& e) {
       if (v.empty()) return refuse(e, "the output needs a target");
       o.output = v;
       return true;
     }},
    {"paper", 0,
     [](BatchOptions& o, const std::string& v, std::string& e) {
       o.paper = paperNamed(v);
       return o.paper || refuse(e, "the paper is a4, letter or legal");
     }},
    {"crunched", 0,
     [](BatchOptions& o, const std::string& v, std::string& e) {
       if (v.empty() || v == "-") return refuse(e, "the crunched file needs a file name");
       o.crunched = v;
       return true;
     }},
    // A CUPS printer's, as lp and lpr take them.
    {"", 'P',
     [](BatchOptions& o, const std::string& v, std::string& e) {
       if (v.empty()) return refuse(e, "the queue needs a name");
       o.queue = v;
       return true;
     }},
    {"", 'd',
     [](BatchOptions& o, const std::string& v, std::string& e) {
       if (v.empty()) return refuse(e, "the queue needs a name");
       o.queue = v;
       return true;
     }},
    {"", 'n',
     [](BatchOptions& o, const std::string& v, std::string& e) {
       const auto n = smallNumber(v);
       // Here 0 has no meaning of its own and is refused; the top of 999 comes from smallNumber's
       // three digits.
       if (!n || *n < 1) return refuse(e, "the copies are a number from 1 to 999");
       o.copies = *n;
       return true;
     }},
    {"sides", 0,
     [](BatchOptions& o, const std::string& v, std::string& e) {
       if (v != "one-sided" && v != "two-sided-long-edge" && v != "two-sided-short-edge")
         return refuse(e, "the sides are one-sided, two-sided-long-edge or two-sided-short-edge");
       o.sides = v;
       return true;
     }},
    {"title", 0,
     [](BatchOptions& o, const std::string& v, std::string& e) {
       if (v.empty()) return refuse(e, "the title needs a text");
       o.title = v;
       return true;
     }},
};

// The two guards keep an empty name from matching the entries that have only a letter, and letter
// 0 from matching those that have only a name. The result points into the table; null means no
// such option.
const ValueOption* valueOption(const std::string& name, char shortName) {
  for (const ValueOption& option : kValueOptions)
    if ((!name.empty() && name == option.name) || (shortName != 0 && shortName == option.shortName))
      return &option;
  return nullptr;
}

// The options that take no value.
bool isFlag(const std::string& name, char shortName) {
  if (name.empty()) return shortName == 'h' || shortName == 'V' || shortName == 'q';
  return name == "help" || name == "version" || name == "quiet" || name == "margin" || name == "report";
}

}  // namespace

// Looks at the option's name only: "--margin=yes" counts as an option here, though
// parseBatchOptions refuses it.
bool isBatchOption(const std::string& word) {
  if (word.size() < 2 || word[0] != '-' || word == "--") return false;
  if (word[1] == '-') {
    const std::string name =
        word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
    return isFlag(name, 0) || valueOption(name, 0) != nullptr;
  }
  return isFlag("", word[1]) || valueOption("", word[1]) != nullptr;
}

std::optional<BatchOptions> parseBatchOptions(const std::vector<std::string>& words, std::string& error) {
  BatchOptions options;
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // An empty word and a lone "-" count as documents, and after "--" so does every word, even one
    // such as "-p".
    if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
      options.documents.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // --name, --name=value, --name value, -x value, -xvalue.
    std::string name, value, shown;
    char shortName = 0;
    // Kept apart from value because "--title=" gives an empty value, which must be refused as such
    // and not be replaced by the next word.
    bool valueGiven = false;
    if (word.rfind("--", 0) == 0) {
      const size_t equals = word.find('=');
      name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      shown = "--" + name;
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
        valueGiven = true;
      }
    } else {
      shortName = word[1];
      shown = word.substr(0, 2);
      if (word.size() > 2) {
        // A short option has no form with =, so "-n=2" has the value "=2", which is refused.
        value = word.substr(2);
        valueGiven = true;
      }
    }
    const bool isHelp = name == "help" || (name.empty() && shortName == 'h');
    const bool isVersion = name == "version" || (name.empty() && shortName == 'V');
    const bool isQuiet = name == "quiet" || (name.empty() && shortName == 'q');
    if (isFlag(name, shortName)) {
      if (valueGiven) {
        error = shown + " takes no value";
        return std::nullopt;
      }
      if (isHelp) options.help = true;
      if (isVersion) options.version = true;
      if (isQuiet) options.quiet = true;
      if (name == "margin") options.margin = true;
      if (name == "report") options.report = true;
      continue;
    }
    const ValueOption* option = valueOption(name, shortName);
    if (!option) {
      error = "unknown option " + shown;
      return std::nullopt;
    }
    if (!valueGiven) {
      if (i + 1 >= words.size()) {
        error = shown + " needs a value";
        return std::nullopt;
      }
      // The next word is taken whatever it looks like: "-o -" gives "-", and "-n x" tries x as the
      // number of copies.
      value = words[++i];
    }
    std::string why;
    if (!option->take(options, value, why)) {
      error = shown + " " + value + ": " + why;
      return std::nullopt;
    }
  }
  // Help and version win over the checks below, but not over a bad word, which has ended the parse
  // already.
  if (options.help || options.version) return options;
  // No document: standard input, as a filter in a pipeline reads it.
  if (options.documents.empty()) options.documents.push_back("-");
  // Both -P and -d fill queue, so the later of them holds; "-P office" becomes the output
  // "cups:office".
  if (options.queue) {
    if (options.output) {
      error = "-P/-d and --output both name the printer";
      return std::nullopt;
    }
    options.output = "cups:" + *options.queue;
  }
  if (options.report && options.output == "-") {
    error = "--report and --output - would both write to standard output";
    return std::nullopt;
  }
  return options;
}

}  // namespace tf
