#include "conversion/field_cutter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "conversion/counted_loop.h"
#include "conversion/driver_state.h"
#include "run/run_control.h"
#include "text/int_conversions.h"
#include "text/text_ops.h"

namespace geoshift {
namespace {

struct CutCase {
  std::string before;
  std::string result;
  std::string after;
};

class FieldCutterCases : public ::testing::TestWithParam<CutCase> {};

TEST_P(FieldCutterCases, CutsOneFieldAndLeavesTheRest) {
  const CutCase& c = GetParam();
  std::string s = c.before;
  EXPECT_EQ(DATA_KIRIDASHI(s), c.result);
  EXPECT_EQ(s, c.after);
}

INSTANTIATE_TEST_SUITE_P(WorkedCases, FieldCutterCases,
                         ::testing::Values(CutCase{"Region  3", "Region ", " 3"},  //
                                           CutCase{" 3", "3", "3"},                //
                                           CutCase{"12.5 3.75", "12.5 ", "3.75"},  //
                                           CutCase{"3.75", "3.75", "3.75"},        //
                                           CutCase{"   ", "", ""},  // blanks stripped, nothing left
                                           CutCase{" ", " ", " "},  // a lone blank stays
                                           CutCase{"", "", ""},     //
                                           CutCase{"1.5  2.5", "1.5 ", " 2.5"},  //
                                           CutCase{"Text", "Text", "Text"},      //
                                           CutCase{"Text ", "Text ", ""},        //
                                           CutCase{"  Region  2", "Region ", " 2"},
                                           // Double-byte characters are bytes like any other.
                                           CutCase{"\x8d\xc0\x95\x57 x", "\x8d\xc0\x95\x57 ",
                                                   "x"}));

TEST(FieldCutter, ReturnsTheLastFieldAgainAndAgain) {
  std::string s = "1.5  2.5";
  EXPECT_EQ(DATA_KIRIDASHI(s), "1.5 ");
  EXPECT_EQ(DATA_KIRIDASHI(s), "2.5");
  EXPECT_EQ(s, "2.5");
  EXPECT_EQ(DATA_KIRIDASHI(s), "2.5");
  EXPECT_EQ(s, "2.5");
}

TEST(FieldCutter, RestoresTheCallersStatementNumber) {
  SetStatementNumber(75);
  std::string s = "Point 1 2";
  DATA_KIRIDASHI(s);
  EXPECT_EQ(TheRunState().statementNumber, 75);
}

// A blank beyond 32767 bytes cannot be given as a 16-bit position.
TEST(FieldCutter, BlankBeyondSixteenBitsOverflowsAtItsPosition) {
  SetStatementNumber(75);
  std::string s = std::string(32767, 'x') + " y";
  try {
    DATA_KIRIDASHI(s);
    FAIL() << "no error";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 6);
    EXPECT_EQ(e.statementNumber, 271);  // the length, 32769, is checked first
  }
  std::string longFieldOnly(40000, 'x');
  EXPECT_EQ(DATA_KIRIDASHI(longFieldOnly).size(), 40000u);  // no blank: returned whole
}

// The cutter as its statement list reads, one text operation a step, to check the cutter
// against. It runs the same numbered statements; it does not enter a routine, so it
// restores the caller's statement number itself.
std::string ReferenceCut(std::string& s) {
  const uint16_t caller = TheRunState().statementNumber;
  std::string result;
  Statement(251);
  if (CompareTexts(s, "") == 0) {
    Statement(252);
    result = "";
    Statement(253);
    SetStatementNumber(caller);
    return result;
  }
  Statement(256);
  if (CompareTexts(s, " ") == 0) {
    Statement(257);
    result = " ";
    Statement(258);
    SetStatementNumber(caller);
    return result;
  }
  Statement(261);
  for (;;) {
    Statement(262);
    if (CompareTexts(LeftPart(s, 1), " ") != 0) break;
    Statement(263);
    s = RightPart(s, static_cast<int32_t>(TextLength(s)) - 1);
    Statement(264);
  }
  Statement(266);
  if (FindText(s, " ", 1) == 0) {
    Statement(267);
    result = s;
    Statement(268);
    SetStatementNumber(caller);
    return result;
  }
  Statement(271);
  const int16_t n = NarrowToInt16(static_cast<int32_t>(TextLength(s)));
  Statement(272);
  const int16_t p = NarrowToInt16(FindText(s, " ", 1));
  Statement(273);
  const std::string field = LeftPart(s, p);
  Statement(274);
  s = Substring(s, p + 1, n - p);
  Statement(275);
  result = field;
  Statement(277);
  SetStatementNumber(caller);
  return result;
}

// What one cut gives and leaves behind: the field, the text left in the line, the
// statement starts it made (each one counts down to the next console servicing), the
// statement number current afterwards, and the error it raised, if any.
struct CutOutcome {
  std::string field;
  std::string rest;
  int statementStarts = 0;
  uint16_t statementAfter = 0;
  std::optional<uint16_t> error;
  uint16_t errorStatement = 0;
};

constexpr uint16_t kCallerStatement = 88;
constexpr int kCountdownStart = 1000000;  // never reaches a servicing

// The cutter is called from the program's own module, as in a run, unless a case names
// another caller.
template <typename Cutter>
CutOutcome Outcome(const std::string& line, Cutter cut,
                   std::string_view callerModule = kModuleName) {
  RunState& run = TheRunState();
  const std::string_view moduleBefore = run.currentModule;
  SetCurrentModule(callerModule);
  run.serviceCountdown = kCountdownStart;
  run.breakPending = false;
  SetStatementNumber(kCallerStatement);
  CutOutcome outcome;
  outcome.rest = line;
  try {
    outcome.field = std::string(cut(outcome.rest));
  } catch (const UnhandledRunError& e) {
    outcome.error = e.error;
    outcome.errorStatement = e.statementNumber;
  }
  outcome.statementStarts = kCountdownStart - run.serviceCountdown;
  outcome.statementAfter = run.statementNumber;
  run.serviceCountdown = 0;
  SetCurrentModule(moduleBefore);
  return outcome;
}

CutOutcome ReferenceOutcome(const std::string& line) {
  return Outcome(line, [](std::string& s) { return ReferenceCut(s); });
}
CutOutcome TextOutcome(const std::string& line) {
  return Outcome(line, [](std::string& s) { return DATA_KIRIDASHI(s); });
}
CutFieldRoom room;
CutOutcome ViewOutcome(const std::string& line) {
  return Outcome(line, [](std::string& s) { return DATA_KIRIDASHI(s, room); });
}
// The view form called from another module, which enters and leaves the program's.
CutOutcome ViewOutcomeFromAnotherModule(const std::string& line) {
  return Outcome(
      line, [](std::string& s) { return DATA_KIRIDASHI(s, room); }, "CALLER");
}
// The view form on a text whose buffer is kept from line to line, as the data loop keeps
// it: the buffer last held a longer text of blanks, so blanks lie past the end of the
// text, where the cutter must not see them.
CutOutcome ReusedBufferOutcome(const std::string& line) {
  return Outcome(line, [](std::string& s) {
    std::string reused(s.size() + 40, ' ');
    reused = s;
    std::string field(DATA_KIRIDASHI(reused, room));  // may be a view of reused
    s = reused;
    return field;
  });
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
    hex += ' ';
  }
  return hex;
}

void ExpectSameOutcome(const CutOutcome& got, const CutOutcome& want, const std::string& line,
                       const char* form) {
  EXPECT_EQ(got.field, want.field) << form << " on " << Hex(line);
  EXPECT_EQ(got.rest, want.rest) << form << " on " << Hex(line);
  EXPECT_EQ(got.statementStarts, want.statementStarts) << form << " on " << Hex(line);
  EXPECT_EQ(got.statementAfter, want.statementAfter) << form << " on " << Hex(line);
  EXPECT_EQ(got.error, want.error) << form << " on " << Hex(line);
  EXPECT_EQ(got.errorStatement, want.errorStatement) << form << " on " << Hex(line);
}

// Lines of fields and blanks as maps and typed lines have them: blanks before, between and
// after the fields or none, one field or many, the empty line and a lone blank, numbers,
// words and double-byte characters, and fields of every length from 0 to 40 bytes so that
// every way of copying a field and a rest is taken.
std::string RandomLine(std::mt19937& random) {
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  switch (below(20)) {
    case 0:
      return "";
    case 1:
      return " ";
    case 2:
      return std::string(static_cast<size_t>(1 + below(4)), ' ');
    default:
      break;
  }
  static const std::string_view kBytes = "0123456789.-+eEDxRegionPlTt,\t\r\"";
  static const std::string_view kDoubleByte[] = {"\x8d\xc0", "\x95\x57", "\x82\xa0",
                                                 "\x83\x7e", "\x81\x40", "\xe0\x40"};
  std::string line(static_cast<size_t>(below(4)), ' ');
  const int fields = 1 + below(5);
  for (int f = 0; f < fields; ++f) {
    if (f > 0) line.append(static_cast<size_t>(1 + below(3)), ' ');
    const size_t length = static_cast<size_t>(below(8) == 0 ? below(41) : 1 + below(16));
    std::string field;
    while (field.size() < length) {
      if (below(8) == 0) {
        field += kDoubleByte[below(6)];
      } else {
        field += kBytes[static_cast<size_t>(below(static_cast<int>(kBytes.size())))];
      }
    }
    line += field;
  }
  line.append(static_cast<size_t>(below(5) == 0 ? below(3) : 0), ' ');
  return line;
}

// Seeded random lines, each cut again and again as the handlers cut a line field by field,
// by both forms of the cutter and by the statement list.
TEST(FieldCutter, CutsAsTheStatementListOnRandomLines) {
  std::mt19937 random(20261218);
  for (int i = 0; i < 30000; ++i) {
    std::string line = RandomLine(random);
    for (int cut = 0; cut < 6; ++cut) {
      const CutOutcome want = ReferenceOutcome(line);
      ExpectSameOutcome(TextOutcome(line), want, line, "text");
      ExpectSameOutcome(ViewOutcome(line), want, line, "view");
      ExpectSameOutcome(ReusedBufferOutcome(line), want, line, "view in a reused buffer");
      ExpectSameOutcome(ViewOutcomeFromAnotherModule(line), want, line, "view from CALLER");
      if (testing::Test::HasFailure()) return;
      if (want.rest == line) break;  // the last field: every further cut is the same
      line = want.rest;
    }
  }
}

// The scan's fast path held to its general steps: wherever the one entry takes the fast
// path it gives the general scan's answer. Seeded random lines, cut field by field. And
// the cut whose statements start in one step (the view form from the program's module),
// wherever the scan allows it, gives the field, rest, statement starts and statement
// number afterwards of the cut statement by statement (the text form).
TEST(ScanLeadingField, AgreesWithTheGeneralScanOnSeededLines) {
  std::mt19937 random(20261219);
  int fast = 0;
  int oneStep = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string line = RandomLine(random);
    for (int cut = 0; cut < 6; ++cut) {
      const LeadingField general = ScanLeadingFieldInGeneral(line);
      EXPECT_EQ(ScanLeadingField(line), general) << Hex(line);
      LeadingField plain;
      if (TryScanPlainLeadingField(line, plain)) {
        ++fast;
        EXPECT_EQ(plain, general) << Hex(line);
      }
      if (general.StartsInOneStep()) ++oneStep;
      const CutOutcome want = TextOutcome(line);
      ExpectSameOutcome(ViewOutcome(line), want, line, "view");
      if (testing::Test::HasFailure()) return;
      if (want.rest == line) break;
      line = want.rest;
    }
  }
  EXPECT_GT(fast, 10000);
  EXPECT_GT(oneStep, 10000);
}

TEST(ScanLeadingField, TakesTheCommonLineInOneStepAndNotTheRest) {
  const std::string x32766(32766, 'x');
  const struct {
    std::string line;
    bool oneStep;
  } cases[] = {
      {"132.010565 41.169114", true},
      {"Region  1", true},
      {"1.5 2.55", true},                // 8 bytes: two words, the second shifted
      {"12345678901234567890 5", true},  // the blank past the sixteenth byte
      {x32766 + " ", true},              // 32767 bytes
      {"", false},
      {" ", false},
      {"x", false},
      {"1 ", false},           // shorter than a word: statement by statement
      {"1.5 2.5", false},      // 7 bytes
      {"  1 2", false},        // leading blanks: the loop drops them
      {"41.169114", false},    // the last field: no blank
      {x32766 + "x ", false},  // 32768 bytes: the general cut overflows
  };
  for (const auto& c : cases) {
    const LeadingField scan = ScanLeadingField(c.line);
    EXPECT_EQ(scan.StartsInOneStep(), c.oneStep) << c.line.substr(0, 24);
    EXPECT_EQ(scan, ScanLeadingFieldInGeneral(c.line)) << c.line.substr(0, 24);
    SetCurrentModule(kModuleName);
    EXPECT_EQ(CutsInOneStep(scan), c.oneStep) << c.line.substr(0, 24);
    SetCurrentModule("CALLER");
    EXPECT_FALSE(CutsInOneStep(scan)) << "from another module: " << c.line.substr(0, 24);
    SetCurrentModule(kModuleName);
  }
}

// Where the console's servicing falls in a cut that comes due at its fourth statement
// start: at the cut's start, under the caller's statement number, where its statements
// start in one step; at the start of 262, with 261 current, where they start one by one.
TEST(FieldCutter, ServicingFallsAtTheStartOfACutTakenInOneStep) {
  static uint16_t servicedAt;
  RunControlHooks recording{};
  recording.serviceConsole = [] { servicedAt = TheRunState().statementNumber; };
  const struct {
    std::string line;
    std::string_view module;
    bool textForm;
    uint16_t servicedAt;
  } cases[] = {
      {"132.010565 41.169114", kModuleName, false, kCallerStatement},
      {"132.010565 41.169114", "CALLER", false, 261},
      {"132.010565 41.169114", kModuleName, true, 261},  // the text form: one by one
      {"1.5 2.5", kModuleName, false, 261},
  };
  InstallRunControlHooks(&recording);
  for (const auto& c : cases) {
    const std::string_view before = TheRunState().currentModule;
    SetCurrentModule(c.module);
    SetStatementNumber(kCallerStatement);
    TheRunState().serviceCountdown = 3;
    servicedAt = 0;
    std::string s = c.line;
    if (c.textForm) {
      DATA_KIRIDASHI(s);
    } else {
      DATA_KIRIDASHI(s, room);
    }
    EXPECT_EQ(servicedAt, c.servicedAt) << c.line << " from " << c.module;
    SetCurrentModule(before);
  }
  InstallRunControlHooks(nullptr);
  TheRunState().serviceCountdown = 0;
}

// Both sides of the 16-bit limit on the text the cutter cuts, with and without leading
// blanks (which are dropped before the length is taken), against the statement list: the
// same field and rest, or the same error at the same statement with the same text left.
TEST(FieldCutter, CutsLongTextsAsTheStatementList) {
  const std::string x32766(32766, 'x');
  const std::string lines[] = {
      x32766 + " ",          // 32767 bytes: the blank is the last byte
      x32766 + "x ",         // 32768 bytes
      "   " + x32766 + " ",  // 32770 bytes, 32767 without the blanks
      "  " + x32766 + "x ",  // 32768 without the blanks
      x32766 + "x",          // no blank: no length is taken
      " " + std::string(40000, 'x'),
      "12.5 " + std::string(32762, 'y'),  // 32767 bytes, the blank early
      "12.5 " + std::string(32763, 'y'),  // 32768 bytes, the blank early
  };
  for (const std::string& line : lines) {
    const CutOutcome want = ReferenceOutcome(line);
    ExpectSameOutcome(TextOutcome(line), want, line.substr(0, 8), "text");
    ExpectSameOutcome(ViewOutcome(line), want, line.substr(0, 8), "view");
  }
  EXPECT_FALSE(ReferenceOutcome(lines[0]).error);
  EXPECT_EQ(ReferenceOutcome(lines[1]).errorStatement, 271);
}

// While an error is being handled a further one is ignored and the step goes on: a text
// too long for 16 bits still loses its leading blanks, and a blank beyond 16 bits gives
// the empty field and leaves the rest as it is.
TEST(FieldCutter, AnIgnoredOverflowCutsAtTheBlankAfterTheLeadingBlanks) {
  struct Case {
    std::string before;
    std::string field;
    std::string after;
  };
  const std::string x40000(40000, 'x');
  const std::string x32767(32767, 'x');
  const Case cases[] = {
      {"  ab " + x40000, "ab ", x40000},
      {"   " + x32767 + " y", "", x32767 + " y"},
  };
  TheRunState().errorActive = true;
  for (const Case& c : cases) {
    std::string s = c.before;
    EXPECT_EQ(DATA_KIRIDASHI(s, room), c.field);
    EXPECT_EQ(s, c.after);
    s = c.before;
    EXPECT_EQ(DATA_KIRIDASHI(s), c.field);
    EXPECT_EQ(s, c.after);
  }
  TheRunState().errorActive = false;
}

// The cutter runs as a routine of the program's module: a report made inside it names that
// module, and on its return the caller's module is current again.
TEST(FieldCutter, RunsInTheProgramsModuleAndRestoresTheCallers) {
  const std::string_view before = TheRunState().currentModule;
  SetCurrentModule("CALLER");
  std::string s = "1.5 2.5";
  EXPECT_EQ(DATA_KIRIDASHI(s, room), "1.5 ");
  EXPECT_EQ(TheRunState().currentModule, "CALLER");
  std::string tooLong = std::string(32768, 'x') + " y";
  EXPECT_THROW(DATA_KIRIDASHI(tooLong), UnhandledRunError);
  EXPECT_EQ(TheRunState().currentModule, "GEOSHIFT");  // an error leaves no routine
  SetCurrentModule(before);
}

TEST(ToCount, RoundsHalvesToEven) {
  struct Case {
    long double x;
    int32_t count;
  };
  const Case cases[] = {{0.5L, 0},
                        {1.5L, 2},
                        {2.5L, 2},
                        {-2.5L, -2},
                        {-0.5L, 0},
                        {2.4L, 2},
                        {2.6L, 3},
                        {-3.5L, -4},
                        {40000, 40000},
                        {2147483647.0L, 2147483647},
                        {-2147483648.0L, INT32_MIN},
                        {2147483647.4L, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(toCount(c.x), c.count) << static_cast<double>(c.x);
}

TEST(ToCount, OutsideThirtyTwoBitsOverflows) {
  for (long double x : {2147483648.0L, 2147483647.5L, -2147483649.0L, 1e300L}) {
    try {
      toCount(x);
      ADD_FAILURE() << "no error for " << static_cast<double>(x);
    } catch (const UnhandledRunError& e) {
      EXPECT_EQ(e.error, 6);
    }
  }
}

int PassesOf(int32_t limit) {
  int32_t counter = 0;
  int passes = 0;
  CountedLoop loop(counter, limit);
  while (loop.Running()) {
    ++passes;
    EXPECT_EQ(counter, passes);
    loop.Step();
  }
  return passes;
}

TEST(CountedLoop, RunsFromOneToTheLimitAndNoPassBelowOne) {
  EXPECT_EQ(PassesOf(3), 3);
  EXPECT_EQ(PassesOf(1), 1);
  EXPECT_EQ(PassesOf(0), 0);
  EXPECT_EQ(PassesOf(-5), 0);
  EXPECT_EQ(PassesOf(INT32_MIN), 0);
}

// The preview of a cut gives the field the cut gives and starts as many statements, for
// every way out of the cut, without cutting.
TEST(PreviewCut, GivesTheCutsFieldAndStatementStarts) {
  const std::string longLine = std::string(20000, 'p') + " (1,2,0)";
  const std::string_view texts[] = {
      "",
      " ",
      "  ",
      "     ",
      "Pen",
      "    Pen (1,2,0)",
      "Brush (2,16777215,16777215)",
      "  Center 1 2",
      "x ",
      " x",
      "\tPen (1)",
      "a b c",
      "Region",
      longLine,
  };
  for (const std::string_view text : texts) {
    TextVariable s(text);
    TheRunState() = RunState{};
    TheRunState().serviceCountdown = 1'000'000;
    SetCurrentModule(kModuleName);
    const std::string field = DATA_KIRIDASHI(s);
    const int starts = 1'000'000 - TheRunState().serviceCountdown;
    const CutPreview preview = PreviewCut(text);
    EXPECT_EQ(preview.field, field) << "'" << text.substr(0, 20) << "'";
    EXPECT_EQ(preview.statementStarts, starts) << "'" << text.substr(0, 20) << "'";
  }
  TheRunState() = RunState{};
}

// Passes ended at once leave the loop as that many steps do: its counter, the passes left,
// whether it runs on; up to the largest limit.
TEST(CountedLoop, SteppingOverPassesIsThatManySteps) {
  for (const int32_t limit : {1, 2, 7, 2147483647}) {
    for (const int32_t at : {1, 2, 5}) {
      for (const int32_t passes : {1, 2, 3, 6}) {
        int32_t stepped = 0;
        int32_t over = 0;
        CountedLoop steps(stepped, limit);
        CountedLoop skips(over, limit);
        for (int32_t i = 1; i < at && steps.Running(); ++i) {
          steps.Step();
          skips.Step();
        }
        if (!steps.Running() || passes > steps.Remaining()) continue;
        EXPECT_EQ(steps.FirstPass(), at == 1);
        for (int32_t i = 0; i < passes; ++i) steps.Step();
        skips.StepOver(passes);
        SCOPED_TRACE(std::to_string(limit) + " " + std::to_string(at) + " " +
                     std::to_string(passes));
        EXPECT_EQ(over, stepped);
        EXPECT_EQ(skips.Running(), steps.Running());
        if (steps.Running()) {
          EXPECT_EQ(skips.Remaining(), steps.Remaining());
        }
      }
    }
  }
}

TEST(CountedLoop, EndsAtTheLargestLimitWithoutSteppingPastIt) {
  int32_t counter = 0;
  CountedLoop loop(counter, INT32_MAX);
  counter = INT32_MAX - 1;  // skip the long walk to the top
  loop.Step();
  EXPECT_TRUE(loop.Running());
  EXPECT_EQ(counter, INT32_MAX);
  loop.Step();
  EXPECT_FALSE(loop.Running());
  EXPECT_EQ(counter, INT32_MAX);
}

TEST(CountedLoop, TakesTheLimitWhenItStarts) {
  int32_t counter = 0;
  int32_t limit = 2;
  int passes = 0;
  CountedLoop loop(counter, limit);
  while (loop.Running()) {
    ++passes;
    limit = 10;
    loop.Step();
  }
  EXPECT_EQ(passes, 2);
}

}  // namespace
}  // namespace geoshift
