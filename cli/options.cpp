#include "cli/options.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "console/line_editor.h"
#include "console/questions.h"
#include "driver/answer_notes.h"
#include "host/charset.h"
#include "text/escaped_names.h"
#include "text/text_ops.h"

namespace geoshift {

namespace {

constexpr std::string_view kMapExtension = ".mif";

// The locale's text as the dialogue would receive it typed: code page 932. In a locale
// that is not UTF-8 the bytes pass as they are, as the stream host passes typed keys.
std::optional<std::string> AsTyped(std::string_view text, bool utf8) {
  if (!utf8) return std::string(text);
  return Utf8ToCp932(text);
}

// Whether the text can be typed as an answer line: the line editor takes at most its
// line's bytes, and a control byte would be an editing key rather than a character.
bool Typable(std::string_view line) {
  if (line.size() > static_cast<size_t>(LineEditor::kMaxLineBytes)) return false;
  for (char c : line) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// The value of a text that is one number and nothing else, as a number question reads it:
// the question takes it, its number has a digit, and nothing of it is left unread (blanks
// before and after it aside, which the question skips). Nothing for any other text, such
// as "12abc" or "0..5", of which the question would take a leading part.
// See docs/behaviour.md, "Options take whole numbers only".
std::optional<double> OneNumber(std::string_view text) {
  double value = 0;
  if (!Typable(text)) return std::nullopt;
  const AnsweredLine taken = TakeAnswerLine(text, {{&value, ValueType::kDouble}});
  if (!taken.usable || taken.textAfterNumber || taken.numberWithoutDigit) return std::nullopt;
  return value;
}

// What the file name question makes of a typed line.
std::optional<std::string> TakenAsName(std::string_view line) {
  std::string value;
  if (!Typable(line) || !TakeAnswers(line, {{&value, ValueType::kText}})) return std::nullopt;
  return value;
}

bool EndsWithMapExtension(std::string_view name) {
  return EndsWithKeywordInAnyCase(name, kMapExtension);
}

struct Parser {
  bool utf8;
  ParsedCommandLine result;

  // An argument quoted for a usage error, its control bytes escaped.
  std::string Quoted(std::string_view text) const {
    return QuotedArgument(text, utf8 ? ShownCharset::kUtf8 : ShownCharset::kCp932);
  }

  bool Fail(std::string message) {
    if (result.error.empty()) result.error = std::move(message);
    return false;
  }

  // A scale the run would replace by 1 is refused: 0 or below would be taken as 1, so a
  // mirror asked for would silently be none.
  // See docs/behaviour.md, "Options take whole numbers only".
  bool Number(std::string_view option, std::string_view text, std::string& answer,
              bool scale = false) {
    const std::optional<std::string> typed = AsTyped(text, utf8);
    const std::optional<double> value = typed ? OneNumber(*typed) : std::nullopt;
    if (!value) {
      return Fail("option '" + std::string(option) + "': not a number: " + Quoted(text));
    }
    if (scale && ScaleReplacedByOne(*value)) {
      return Fail("option '" + std::string(option) +
                  "' takes a scale above 0 (there is no mirror): " + Quoted(text));
    }
    answer = *typed;
    return true;
  }

  // "X,Y": two numbers; for a scale, also one number for both.
  bool Pair(std::string_view option, std::string_view value, size_t first, bool scale) {
    const size_t comma = value.find(',');
    if (comma == std::string_view::npos) {
      if (!scale) {
        return Fail("option '" + std::string(option) + "' takes X,Y: " + Quoted(value));
      }
      if (!Number(option, value, result.line.answers[first], scale)) return false;
      result.line.answers[first + 1] = result.line.answers[first];
      return true;
    }
    return Number(option, value.substr(0, comma), result.line.answers[first], scale) &&
           Number(option, value.substr(comma + 1), result.line.answers[first + 1], scale);
  }

  bool Jobs(std::string_view value) {
    unsigned jobs = 0;
    bool digits = !value.empty();
    for (char c : value) {
      if (c < '0' || c > '9' || jobs > kMaxJobs) {
        digits = false;
        break;
      }
      jobs = jobs * 10 + static_cast<unsigned>(c - '0');
    }
    if (!digits || jobs == 0 || jobs > kMaxJobs) {
      return Fail("option '--jobs' takes a whole number from 1 to " + std::to_string(kMaxJobs) +
                  ": " + Quoted(value));
    }
    result.line.jobs = jobs;
    return true;
  }

  // A map that cannot be given to the dialogue is kept with the reason: it fails alone, and
  // the batch's other maps are converted.
  // See docs/behaviour.md, "A map the file name question cannot take fails alone".
  void Map(std::string_view given) {
    MapArgument map;
    map.given.assign(given);
    map.shown = EscapedName(given, utf8 ? ShownCharset::kUtf8 : ShownCharset::kCp932);
    const std::optional<std::string> typed = AsTyped(given, utf8);
    if (!typed) {
      map.refusal = "a name code page 932 cannot spell";
      result.line.maps.push_back(std::move(map));
      return;
    }
    map.base = *typed;
    map.suffix.assign(kMapExtension);
    if (EndsWithMapExtension(map.base)) {
      map.suffix = map.base.substr(map.base.size() - kMapExtension.size());
      map.base.resize(map.base.size() - kMapExtension.size());
    }
    // Typed as it stands where the question takes it so, else in double quotes.
    for (const std::string& line : {map.base, "\"" + map.base + "\""}) {
      if (TakenAsName(line) == map.base && !map.base.empty()) {
        map.typedName = line;
        result.line.maps.push_back(std::move(map));
        return;
      }
    }
    map.refusal = "a name the file name question cannot take";
    result.line.maps.push_back(std::move(map));
  }

  // An option with its value; false after a usage error.
  bool Option(std::string_view name, std::string_view value) {
    CommandLine& line = result.line;
    if (name == "--from") return Pair(name, value, 0, false);
    if (name == "--to") return Pair(name, value, 2, false);
    if (name == "--angle") return Number(name, value, line.answers[4]);
    if (name == "--scale") return Pair(name, value, 5, true);
    if (name == "--jobs" || name == "-j") return Jobs(value);
    return Fail("unknown option " + Quoted(name));
  }

  static bool TakesValue(std::string_view name) {
    return name == "--from" || name == "--to" || name == "--angle" || name == "--scale" ||
           name == "--jobs" || name == "-j";
  }

  void Run(const std::vector<std::string>& arguments) {
    bool optionsEnded = false;
    bool help = false;
    bool version = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
      const std::string_view argument = arguments[i];
      if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
        Map(argument);
        continue;
      }
      if (argument == "--") {
        optionsEnded = true;
        continue;
      }
      std::string_view name = argument;
      std::optional<std::string_view> value;
      if (argument.starts_with("--")) {
        if (const size_t equals = argument.find('='); equals != std::string_view::npos) {
          name = argument.substr(0, equals);
          value = argument.substr(equals + 1);
        }
      } else if (argument.size() > 2) {  // -j8
        name = argument.substr(0, 2);
        value = argument.substr(2);
      }
      if (TakesValue(name)) {
        if (!value) {
          if (i + 1 == arguments.size()) {
            Fail("option '" + std::string(name) + "' needs a value");
            return;
          }
          value = arguments[++i];
        }
        if (!Option(name, *value)) return;
        continue;
      }
      const bool flag = name == "--help" || name == "-h" || name == "--version" ||
                        name == "--verbose" || name == "-v" || name == "--all-objects";
      if (!flag) {
        Fail("unknown option " + Quoted(name));
        return;
      }
      if (value) {
        Fail("option '" + std::string(name) + "' takes no value");
        return;
      }
      if (name == "--help" || name == "-h") help = true;
      if (name == "--version") version = true;
      if (name == "--verbose" || name == "-v") result.line.verbose = true;
      if (name == "--all-objects") result.line.allObjects = true;
    }
    if (help) {
      result.line.action = CommandLine::Action::kHelp;
    } else if (version) {
      result.line.action = CommandLine::Action::kVersion;
    } else if (result.line.maps.empty()) {
      Fail("no map given");
    }
  }
};

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool utf8) {
  Parser parser{utf8, {}};
  parser.Run(arguments);
  return parser.result;
}

}  // namespace geoshift
