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
  // Quotes put around a name count too, so a quoted name has two bytes less to use.
  if (line.size() > static_cast<size_t>(LineEditor::kMaxLineBytes)) return false;
  for (char c : line) {
    // The cast matters where char is signed: lead bytes of code page 932 lie above 0x7F and would
    // compare as negative, hence as control bytes.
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
  if (!Typable(text)) return std::nullopt;
  return TakeWholeNumber(text);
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
  bool help = false;
  bool version = false;
  // The first option of the transformation given, which --fit would contradict.
  std::string transformOption = {};
  bool fitModelGiven = false;

  // An argument quoted for a usage error, its control bytes escaped.
  std::string Quoted(std::string_view text) const {
    return QuotedArgument(text, utf8 ? ShownCharset::kUtf8 : ShownCharset::kCp932);
  }

  // Keeps the first message and returns false, so that a caller can report and stop in one return
  // statement.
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

  // The output path: whether it is a folder is the command line's to find out when it runs.
  bool Output(std::string_view value) {
    if (value.empty()) return Fail("option '-o' takes a file or a folder");
    result.line.output.assign(value);
    return true;
  }

  // The picture's file: standard output is the new map's or the lines', never the picture's.
  // See docs/behaviour.md, "A picture of the move".
  bool Picture(std::string_view value) {
    if (value.empty()) return Fail("option '--svg' takes a file");
    if (value == "-") {
      return Fail(
          "option '--svg' writes a file, not standard output: '-' (name it ./- for a "
          "file of that name)");
    }
    result.line.picture.assign(value);
    return true;
  }

  // A map that cannot be given to the dialogue is kept with the reason: it fails alone, and
  // the batch's other maps are converted.
  // See docs/behaviour.md, "A map the file name question cannot take fails alone".
  void Map(std::string_view given) {
    MapArgument map;
    map.given.assign(given);
    map.shown = EscapedName(given, utf8 ? ShownCharset::kUtf8 : ShownCharset::kCp932);
    map.standardInput = given == "-";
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
    if (EnterableFolder(map)) return Map(std::move(map));
    map.refusal = "a name the file name question cannot take";
    result.line.maps.push_back(std::move(map));
  }

  // A name too long for the question whose folder, entered by the map's own process,
  // leaves a name the question can take: the folder is kept apart, the rest typed.
  // See docs/behaviour.md, "The command line converts a map of any path length".
  static bool EnterableFolder(MapArgument& map) {
    if (!map.folder.empty() || map.base.size() <= static_cast<size_t>(LineEditor::kMaxLineBytes))
      return false;
    const size_t slash = map.base.rfind('/');  // never a trail byte of code page 932
    if (slash == std::string::npos) return false;
    const std::string folder = map.base.substr(0, slash + 1);
    for (char c : folder) {
      if (static_cast<unsigned char>(c) < 0x20) return false;
    }
    map.folder = folder;
    map.base.erase(0, slash + 1);
    return true;
  }

  // The typed form of a map whose folder was set apart.
  void Map(MapArgument map) {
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

  // Standard input holds one map, and its new map goes to standard output.
  bool FilterWithOthers() const {
    const CommandLine& line = result.line;
    for (const MapArgument& map : line.maps) {
      if (map.standardInput && (line.maps.size() > 1 || !line.output.empty())) return true;
    }
    return false;
  }

  bool FitPoints(std::string_view value) {
    if (value.empty()) return Fail("option '--fit' takes a file of control points");
    result.line.fitPoints.assign(value);
    return true;
  }

  bool FitModelNamed(std::string_view value) {
    fitModelGiven = true;
    if (value == "similarity") {
      result.line.fitModel = FitModel::kSimilarity;
    } else if (value == "full") {
      result.line.fitModel = FitModel::kFull;
    } else {
      return Fail("option '--fit-model' takes similarity or full: " + Quoted(value));
    }
    return true;
  }

  static bool IsTransformOption(std::string_view name) {
    return name == "--from" || name == "--to" || name == "--angle" || name == "--scale";
  }

  // An option with its value; false after a usage error.
  bool Option(std::string_view name, std::string_view value) {
    CommandLine& line = result.line;
    if (IsTransformOption(name) && transformOption.empty()) transformOption.assign(name);
    if (name == "--fit") return FitPoints(value);
    if (name == "--fit-model") return FitModelNamed(value);
    if (name == "--from") return Pair(name, value, 0, false);
    if (name == "--to") return Pair(name, value, 2, false);
    if (name == "--angle") return Number(name, value, line.answers[4]);
    if (name == "--scale") return Pair(name, value, 5, true);
    if (name == "--jobs" || name == "-j") return Jobs(value);
    if (name == "--output" || name == "-o") return Output(value);
    if (name == "--svg") return Picture(value);
    return Fail("unknown option " + Quoted(name));
  }

  static bool TakesValue(std::string_view name) {
    return IsTransformOption(name) || name == "--fit" || name == "--fit-model" ||
           name == "--jobs" || name == "-j" || name == "--output" || name == "-o" ||
           name == "--svg";
  }

  // A flag (an option without a value) set; false for a name that is no flag.
  bool Flag(std::string_view name) {
    if (name == "--help" || name == "-h") {
      help = true;
    } else if (name == "--version") {
      version = true;
    } else if (name == "--verbose" || name == "-v") {
      result.line.verbose = true;
    } else if (name == "--all-objects") {
      result.line.allObjects = true;
    } else if (name == "--quiet" || name == "-q") {
      result.line.quiet = true;
    } else if (name == "--json") {
      result.line.json = true;
    } else if (name == "--force") {
      result.line.force = true;
    } else {
      return false;
    }
    return true;
  }

  // The value of an option that takes one: the rest of its argument when there is one,
  // else the next argument. Nothing after a usage error.
  std::optional<std::string_view> ValueOf(std::string_view name, std::string_view rest,
                                          const std::vector<std::string>& arguments, size_t& i) {
    if (!rest.empty()) return rest;
    if (i + 1 == arguments.size()) {
      Fail("option '" + std::string(name) + "' needs a value");
      return std::nullopt;
    }
    return arguments[++i];
  }

  // "--name", "--name=value" or "--name value"; false after a usage error.
  bool LongOption(std::string_view argument, const std::vector<std::string>& arguments, size_t& i) {
    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (const size_t equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    if (TakesValue(name)) {
      if (!value) value = ValueOf(name, {}, arguments, i);
      return value && Option(name, *value);
    }
    if (!Flag(name)) return Fail("unknown option " + Quoted(name));
    if (value) return Fail("option '" + std::string(name) + "' takes no value");
    return true;
  }

  // One argument of short options: flags may be grouped ("-vj2"), and the first option that
  // takes a value takes the rest of the argument as it ("-j2"), else the next argument.
  // See docs/behaviour.md, "Short options may be grouped".
  bool ShortOptions(std::string_view argument, const std::vector<std::string>& arguments,
                    size_t& i) {
    for (size_t at = 1; at < argument.size(); ++at) {
      const std::string name = {'-', argument[at]};
      if (TakesValue(name)) {
        const std::optional<std::string_view> value =
            ValueOf(name, argument.substr(at + 1), arguments, i);
        return value && Option(name, *value);
      }
      if (!Flag(name)) return Fail("unknown option " + Quoted(name));
    }
    return true;
  }

  void Run(const std::vector<std::string>& arguments) {
    bool optionsEnded = false;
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
      const bool usable = argument.starts_with("--") ? LongOption(argument, arguments, i)
                                                     : ShortOptions(argument, arguments, i);
      if (!usable) return;
    }
    if (help) {
      result.line.action = CommandLine::Action::kHelp;
    } else if (version) {
      result.line.action = CommandLine::Action::kVersion;
    } else if (!result.line.fitPoints.empty() && !transformOption.empty()) {
      // See docs/behaviour.md, "The seven numbers fitted to control points".
      Fail("option '--fit' finds the transformation itself: it cannot be given with '" +
           transformOption + "'");
    } else if (fitModelGiven && result.line.fitPoints.empty()) {
      Fail("option '--fit-model' chooses the form --fit fits, and --fit is not given");
    } else if (result.line.maps.empty() && result.line.fitPoints.empty()) {
      Fail("no map given");
    } else if (FilterWithOthers()) {
      // See docs/behaviour.md, "A map on standard input is converted to standard output".
      Fail("'-' (the map on standard input) is given alone, without -o");
    } else if (!result.line.picture.empty() && result.line.maps.size() != 1) {
      // See docs/behaviour.md, "A picture of the move".
      Fail("option '--svg' draws one map: give exactly one");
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
