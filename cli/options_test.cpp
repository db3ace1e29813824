#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoshift {
namespace {

struct MapCase {
  std::string given;
  std::string typedName;  // empty: refused
  std::string base;
  std::string suffix;
};

// How a map's name is typed at the file name question so that the question takes it whole.
TEST(ParseCommandLine, TypesEachMapAsTheNameQuestionTakesIt) {
  const std::vector<MapCase> cases = {
      {"town", "town", "town", ".mif"},
      {"town.mif", "town", "town", ".mif"},
      {"Town.MIF", "Town", "Town", ".MIF"},
      {"town.mif.mif", "town.mif", "town.mif", ".mif"},
      {"maps/town", "maps/town", "maps/town", ".mif"},
      {"a,b", "\"a,b\"", "a,b", ".mif"},        // a comma ends an unquoted answer
      {"C:x", "\"C:x\"", "C:x", ".mif"},        // and so does a colon
      {" lead", "\" lead\"", " lead", ".mif"},  // blanks before are skipped unquoted
      {"tail ", "\"tail \"", "tail ", ".mif"},
      {"a\"b", "a\"b", "a\"b", ".mif"},  // a quote inside an unquoted answer is a byte
      {"\"q", "", "", ""},               // an opening quote can be neither typed nor quoted
      {"a\"b,c", "", "", ""},
      {".mif", "", "", ""},  // no name before the extension
      {"tab\tname", "", "", ""},
      {std::string(255, 'n'), std::string(255, 'n'), std::string(255, 'n'), ".mif"},
      {std::string(256, 'n'), "", "", ""},  // longer than an answer line
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE("[" + c.given + "]");
    const ParsedCommandLine parsed = ParseCommandLine({c.given}, true);
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.line.maps.size(), 1u);
    if (c.typedName.empty()) {
      EXPECT_EQ(parsed.line.maps[0].refusal, "a name the file name question cannot take");
      continue;
    }
    EXPECT_EQ(parsed.line.maps[0].refusal, "");
    EXPECT_EQ(parsed.line.maps[0].typedName, c.typedName);
    EXPECT_EQ(parsed.line.maps[0].base, c.base);
    EXPECT_EQ(parsed.line.maps[0].suffix, c.suffix);
    EXPECT_EQ(parsed.line.maps[0].given, c.given);
  }
}

// A UTF-8 name is typed in code page 932; a name that code page cannot spell is refused.
TEST(ParseCommandLine, NamesAreTypedInCodePage932) {
  const ParsedCommandLine kamakura = ParseCommandLine({"\xe9\x8e\x8c\xe5\x80\x89.mif"}, true);
  ASSERT_EQ(kamakura.error, "");
  EXPECT_EQ(kamakura.line.maps[0].typedName, "\x8a\x99\x91\x71");  // 鎌倉
  const ParsedCommandLine emoji = ParseCommandLine({"\xf0\x9f\x98\x80"}, true);
  ASSERT_EQ(emoji.line.maps.size(), 1u);
  EXPECT_EQ(emoji.line.maps[0].refusal, "a name code page 932 cannot spell");
  // Outside a UTF-8 locale the bytes are typed as they are.
  EXPECT_EQ(ParseCommandLine({"\x8a\x99\x91\x71"}, false).line.maps[0].typedName,
            "\x8a\x99\x91\x71");
}

struct ShownMapCase {
  std::string given;
  bool utf8;
  std::string shown;    // as standard error shows it
  std::string refusal;  // empty: typed at the file name question
};

// Each map keeps its name as standard error shows it, its control bytes escaped; one the
// dialogue cannot be given fails alone, and the maps after it are still read.
TEST(ParseCommandLine, OddNamesAreShownEscapedAndFailAlone) {
  const std::string cannotTake = "a name the file name question cannot take";
  const std::string cannotSpell = "a name code page 932 cannot spell";
  const std::vector<ShownMapCase> cases = {
      {"town.mif", true, "town.mif", ""},
      {"it's a map", true, "it's a map", ""},
      {"a\x1b"
       "b.mif",
       true, "'a'$'\\033''b.mif'", cannotTake},
      {"\x1b]0;x\x07", false, "$'\\033'']0;x'$'\\a'", cannotTake},
      {"del\x7f", true, "'del'$'\\177'", ""},  // DEL is a character the line editor takes
      {"c1\xc2\x9b", true, "'c1'$'\\302\\233'", cannotSpell},
      {"bad\xff", true, "'bad'$'\\377'", cannotSpell},
      {"cp\x80", false, "'cp'$'\\200'", ""},
      {"\x8a\x99\x91\x71", false, "\x8a\x99\x91\x71", ""},
  };
  for (const ShownMapCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    const ParsedCommandLine parsed = ParseCommandLine({c.given, "town"}, c.utf8);
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.line.maps.size(), 2u);
    EXPECT_EQ(parsed.line.maps[0].shown, c.shown);
    EXPECT_EQ(parsed.line.maps[0].refusal, c.refusal);
    EXPECT_EQ(parsed.line.maps[1].typedName, "town");
    EXPECT_EQ(parsed.line.maps[1].refusal, "");
  }
}

// A usage error shows the argument it names with its control bytes escaped.
TEST(ParseCommandLine, UsageErrorsShowArgumentsEscaped) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--angle=abc", "m"}, "option '--angle': not a number: 'abc'"},
      {{"--angle=\x1b[2J", "m"}, "option '--angle': not a number: $'\\033''[2J'"},
      {{"--from=1,\x9b", "m"}, "option '--from': not a number: $'\\233'"},
      {{"--to=\x07", "m"}, "option '--to' takes X,Y: $'\\a'"},
      {{"-j\x7f", "m"}, "option '--jobs' takes a whole number from 1 to 1024: $'\\177'"},
      {{"--b\x1bx", "m"}, "unknown option '--b'$'\\033''x'"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(error);
    EXPECT_EQ(ParseCommandLine(arguments, true).error, error);
  }
}

struct NumberCase {
  std::vector<std::string> arguments;
  std::vector<std::string> answers;  // empty: a usage error
};

// The seven answers in the order the dialogue asks them.
TEST(ParseCommandLine, NumbersAreTheDialoguesAnswers) {
  const std::vector<NumberCase> cases = {
      {{"m"}, {"0", "0", "0", "0", "0", "1", "1"}},
      {{"--from=1,2", "--to", "3,4", "--angle=5", "--scale=6,7", "m"},
       {"1", "2", "3", "4", "5", "6", "7"}},
      {{"--scale", "0.5", "m"}, {"0", "0", "0", "0", "0", "0.5", "0.5"}},
      {{"--angle", "-30", "m"}, {"0", "0", "0", "0", "-30", "1", "1"}},
      {{"--angle=&H1F", "--from=.5,1D3", "m"}, {".5", "1D3", "0", "0", "&H1F", "1", "1"}},
      {{"--angle=1", "--angle=2", "m"}, {"0", "0", "0", "0", "2", "1", "1"}},  // the last counts
      {{"--angle=abc", "m"}, {}},
      {{"--angle= ", "m"}, {}},  // blanks only
      {{"--angle=1 2", "m"}, {}},
      {{"--angle=1E600", "m"}, {}},
      {{"--from=1,2,3", "m"}, {}},
      {{"--from=1", "m"}, {}},
      {{"--scale=1,", "m"}, {}},
      {{"--to=,1", "m"}, {}},
  };
  for (const NumberCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += " [" + a + "]";
    SCOPED_TRACE(shown);
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments, true);
    if (c.answers.empty()) {
      EXPECT_NE(parsed.error, "");
    } else {
      EXPECT_EQ(parsed.error, "");
      EXPECT_EQ(parsed.line.answers, c.answers);
    }
  }
}

struct ValueCase {
  std::string option;  // one argument
  std::string error;   // exact; empty: taken, as typed at the question
};

// A number is taken only when the whole value is one number in a form the dialogue reads,
// blanks around it aside; a scale only above 0. Everything else is a usage error that
// names the option and the value, never a number other than the one written.
TEST(ParseCommandLine, NumbersAreTakenWholeOrRefused) {
  const std::string notANumber = "option '--angle': not a number: ";
  const std::string noMirror = "option '--scale' takes a scale above 0 (there is no mirror): ";
  const std::vector<ValueCase> cases = {
      {"--angle=12", ""},
      {"--angle=-12.5", ""},
      {"--angle=+.5", ""},
      {"--angle=5.", ""},
      {"--angle=1.5E3", ""},
      {"--angle=1e-3", ""},
      {"--angle=1D3", ""},
      {"--angle=1.5E", ""},  // the letter without digits is exponent 0, as the dialogue reads it
      {"--angle=&H1F", ""},
      {"--angle=&o17", ""},
      {"--angle= 12", ""},  // the blanks the question skips
      {"--angle=12 ", ""},
      {"--angle=00012", ""},
      {"--angle=12abc", notANumber + "'12abc'"},
      {"--angle=0x10", notANumber + "'0x10'"},
      {"--angle=-0.0O32", notANumber + "'-0.0O32'"},
      {"--angle=1..5", notANumber + "'1..5'"},
      {"--angle=12#", notANumber + "'12#'"},
      {"--angle=12%", notANumber + "'12%'"},
      {"--angle=&H1G", notANumber + "'&H1G'"},
      {"--angle=&O8", notANumber + "'&O8'"},
      {"--angle=.", notANumber + "'.'"},  // no digit: the dialogue's 0
      {"--angle=-.", notANumber + "'-.'"},
      {"--angle=&H", notANumber + "'&H'"},
      {"--angle=.E5", notANumber + "'.E5'"},
      {"--angle=1 2", notANumber + "'1 2'"},
      {"--angle=12\t", notANumber + "'12'$'\\t'"},
      {"--angle=\x8a\x99", notANumber + "$'\\212\\231'"},                               // not UTF-8
      {"--angle=\xef\xbc\x91\xef\xbc\x92", notANumber + "'\xef\xbc\x91\xef\xbc\x92'"},  // １２
      {"--from=0..5,0", "option '--from': not a number: '0..5'"},
      {"--from=0,5km", "option '--from': not a number: '5km'"},
      {"--to=1,2abc", "option '--to': not a number: '2abc'"},
      {"--from= 1, 2", ""},
      {"--scale=2", ""},
      {"--scale=0.001", ""},
      {"--scale=1E-300", ""},
      {"--scale=0.5,2", ""},
      {"--scale=0", noMirror + "'0'"},
      {"--scale=-1", noMirror + "'-1'"},
      {"--scale=-0", noMirror + "'-0'"},
      {"--scale=&H0", noMirror + "'&H0'"},
      {"--scale=1E-400", noMirror + "'1E-400'"},  // 0 once it is a double
      {"--scale=2,0", noMirror + "'0'"},
      {"--scale=-2,1", noMirror + "'-2'"},
      {"--scale=0abc", "option '--scale': not a number: '0abc'"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.option));
    const ParsedCommandLine parsed = ParseCommandLine({c.option, "m"}, true);
    EXPECT_EQ(parsed.error, c.error);
  }
  // The value may also be the next argument.
  EXPECT_EQ(ParseCommandLine({"--scale", "-1", "m"}, true).error, noMirror + "'-1'");
  EXPECT_EQ(ParseCommandLine({"--angle", "12abc", "m"}, true).error, notANumber + "'12abc'");
  // A value taken is typed at its question as given.
  EXPECT_EQ(ParseCommandLine({"--from= 1, 2", "m"}, true).line.answers[0], " 1");
  EXPECT_EQ(ParseCommandLine({"--from= 1, 2", "m"}, true).line.answers[1], " 2");
}

// Short options may be grouped, the last of a group taking the rest of it as its value.
TEST(ParseCommandLine, GroupedShortOptions) {
  struct Case {
    std::vector<std::string> arguments;
    bool verbose;
    unsigned jobs;
    CommandLine::Action action;
    std::string error;
  };
  const Case cases[] = {
      {{"-vj2", "m"}, true, 2, CommandLine::Action::kConvert, ""},
      {{"-vj", "3", "m"}, true, 3, CommandLine::Action::kConvert, ""},
      {{"-j4v", "m"},
       false,
       0,
       CommandLine::Action::kConvert,
       "option '--jobs' takes a whole number from 1 to 1024: '4v'"},
      {{"-vv", "m"}, true, 0, CommandLine::Action::kConvert, ""},
      {{"-vh"}, true, 0, CommandLine::Action::kHelp, ""},
      {{"-hv"}, true, 0, CommandLine::Action::kHelp, ""},
      {{"-vx", "m"}, true, 0, CommandLine::Action::kConvert, "unknown option '-x'"},
      {{"-v-", "m"}, true, 0, CommandLine::Action::kConvert, "unknown option '--'"},
      {{"-vj"}, true, 0, CommandLine::Action::kConvert, "option '-j' needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments, true);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.line.verbose, c.verbose);
    if (c.error.empty()) {
      EXPECT_EQ(parsed.line.jobs, c.jobs);
      EXPECT_EQ(parsed.line.action, c.action);
    }
  }
}

TEST(ParseCommandLine, JobsActionsAndFlags) {
  EXPECT_EQ(ParseCommandLine({"m"}, true).line.jobs, 0u);
  EXPECT_EQ(ParseCommandLine({"-j8", "m"}, true).line.jobs, 8u);
  EXPECT_EQ(ParseCommandLine({"--jobs", "1024", "m"}, true).line.jobs, 1024u);
  for (const char* refused : {"0", "1025", "-1", "2x", "", "99999999999999999999"}) {
    EXPECT_NE(ParseCommandLine({"--jobs", refused, "m"}, true).error, "") << refused;
  }
  EXPECT_TRUE(ParseCommandLine({"-v", "m"}, true).line.verbose);
  EXPECT_FALSE(ParseCommandLine({"m"}, true).line.verbose);
  EXPECT_TRUE(ParseCommandLine({"--all-objects", "m"}, true).line.allObjects);
  EXPECT_FALSE(ParseCommandLine({"m"}, true).line.allObjects);
  EXPECT_TRUE(ParseCommandLine({"-q", "m"}, true).line.quiet);
  EXPECT_TRUE(ParseCommandLine({"--quiet", "m"}, true).line.quiet);
  EXPECT_FALSE(ParseCommandLine({"m"}, true).line.quiet);
  EXPECT_TRUE(ParseCommandLine({"--json", "m"}, true).line.json);
  EXPECT_FALSE(ParseCommandLine({"m"}, true).line.json);
  EXPECT_EQ(ParseCommandLine({"--json=1", "m"}, true).error, "option '--json' takes no value");
  EXPECT_NE(ParseCommandLine({"--all-objects=1", "m"}, true).error, "");
  EXPECT_EQ(ParseCommandLine({"--version"}, true).line.action, CommandLine::Action::kVersion);
  EXPECT_EQ(ParseCommandLine({"--version", "-h"}, true).line.action, CommandLine::Action::kHelp);
  EXPECT_EQ(ParseCommandLine({"-v"}, true).error, "no map given");
  // After "--" everything is a map; a lone "-" is one too.
  const ParsedCommandLine maps = ParseCommandLine({"--", "-v", "--help"}, true);
  ASSERT_EQ(maps.line.maps.size(), 2u);
  EXPECT_EQ(maps.line.action, CommandLine::Action::kConvert);
  EXPECT_EQ(ParseCommandLine({"-"}, true).line.maps.size(), 1u);
}

// --fit names the control points, with or without maps, and --fit-model the form; the
// transformation's own options contradict it, in any order.
TEST(ParseCommandLine, TheFitAndWhatContradictsIt) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
    std::string points;
    FitModel model;
    size_t maps;
  } cases[] = {
      {{"--fit=pts.txt"}, "", "pts.txt", FitModel::kFull, 0},
      {{"--fit", "pts.txt", "town"}, "", "pts.txt", FitModel::kFull, 1},
      {{"--fit-model=similarity", "--fit", "p", "a", "b"}, "", "p", FitModel::kSimilarity, 2},
      {{"--fit=p", "--fit-model", "full"}, "", "p", FitModel::kFull, 0},
      {{"--fit=p", "-"}, "", "p", FitModel::kFull, 1},
      {{"--fit="}, "option '--fit' takes a file of control points", "", FitModel::kFull, 0},
      {{"--fit"}, "option '--fit' needs a value", "", FitModel::kFull, 0},
      {{"--fit=p", "--fit-model=affine"},
       "option '--fit-model' takes similarity or full: 'affine'",
       "",
       FitModel::kFull,
       0},
      {{"--fit-model=full", "town"},
       "option '--fit-model' chooses the form --fit fits, and --fit is not given",
       "",
       FitModel::kFull,
       0},
      {{"--fit=p", "--angle=3", "town"},
       "option '--fit' finds the transformation itself: it cannot be given with '--angle'",
       "",
       FitModel::kFull,
       0},
      {{"--from=1,2", "--to=3,4", "--fit=p", "town"},
       "option '--fit' finds the transformation itself: it cannot be given with '--from'",
       "",
       FitModel::kFull,
       0},
      {{"--fit=p", "--to", "1,1"},
       "option '--fit' finds the transformation itself: it cannot be given with '--to'",
       "",
       FitModel::kFull,
       0},
      {{"--scale=1", "--fit=p"},
       "option '--fit' finds the transformation itself: it cannot be given with '--scale'",
       "",
       FitModel::kFull,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments, true);
    EXPECT_EQ(parsed.error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(parsed.line.fitPoints, c.points);
    EXPECT_EQ(parsed.line.fitModel, c.model);
    EXPECT_EQ(parsed.line.maps.size(), c.maps);
  }
  // Without --fit a command line still needs a map.
  EXPECT_EQ(ParseCommandLine({"-q"}, true).error, "no map given");
}

// "-" is the map on standard input, alone and without -o; "-.mif" is a file's name.
TEST(ParseCommandLine, TheMapOnStandardInput) {
  const ParsedCommandLine alone = ParseCommandLine({"-v", "-"}, true);
  EXPECT_EQ(alone.error, "");
  ASSERT_EQ(alone.line.maps.size(), 1u);
  EXPECT_TRUE(alone.line.maps[0].standardInput);
  EXPECT_FALSE(ParseCommandLine({"--", "-.mif"}, true).line.maps.at(0).standardInput);
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"-", "m"}, {"m", "-"}, {"-", "-"}, {"-o", "x", "-"}}) {
    EXPECT_EQ(ParseCommandLine(refused, true).error,
              "'-' (the map on standard input) is given alone, without -o");
  }
}

// -o takes its value in every option form; --force is a flag.
TEST(ParseCommandLine, OutputAndForce) {
  for (const std::vector<std::string>& given : {std::vector<std::string>{"-o", "out.mif", "m"},
                                                {"-oout.mif", "m"},
                                                {"--output=out.mif", "m"},
                                                {"--output", "out.mif", "m"}}) {
    const ParsedCommandLine parsed = ParseCommandLine(given, true);
    EXPECT_EQ(parsed.error, "") << given[0];
    EXPECT_EQ(parsed.line.output, "out.mif") << given[0];
    EXPECT_FALSE(parsed.line.force);
  }
  EXPECT_EQ(ParseCommandLine({"m"}, true).line.output, "");
  EXPECT_TRUE(ParseCommandLine({"--force", "m"}, true).line.force);
  EXPECT_EQ(ParseCommandLine({"-o", "m"}, true).error, "no map given");
  EXPECT_EQ(ParseCommandLine({"m", "-o"}, true).error, "option '-o' needs a value");
  EXPECT_EQ(ParseCommandLine({"--output=", "m"}, true).error,
            "option '-o' takes a file or a folder");
  EXPECT_EQ(ParseCommandLine({"--force=yes", "m"}, true).error, "option '--force' takes no value");
}

}  // namespace
}  // namespace geoshift
