#include "console/questions.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "run/run_control.h"
#include "testing/scripted_console_host.h"

namespace geoshift {
namespace {

using Host = ScriptedConsoleHost;

// Must match kRetryMessage in questions.cpp byte for byte; that constant sits in an unnamed
// namespace, so the text is spelled out again here.
const std::string kRetry =
    "\x82\xe0\x82\xa4\x88\xea\x93\x78\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82"
    "\xa2\r\n";
// 回転角度　°： in code page 932 (14 bytes).
const std::string kAnglePrompt = "\x89\xf1\x93\x5d\x8a\x70\x93\x78\x81\x40\x81\x8b\x81\x46";

// What one question made of its answer lines.
struct Asked {
  int retries;
  std::string transcript;
};

class QuestionTest : public testing::Test {
 protected:
  // Nothing an earlier test left in the run state carries over. GoogleTest calls SetUp after the
  // fixture is constructed, so console already exists here.
  void SetUp() override { TheRunState() = RunState{}; }
  // Types the lines, one Enter each, then asks one question of the targets.
  Asked Ask(std::initializer_list<std::string> lines, std::initializer_list<AnswerTarget> targets,
            const std::string& prompt = "P") {
    // There is no chance to type between two attempts, so the lines for all of them are queued up
    // front.
    for (const std::string& line : lines)
      console.host->waitEvents.push_back(Host::Keys(line + "\r"));
    BeginQuestion(0, PromptMode::kPromptAndMark, prompt);
    ReadAnswers(targets);
    std::string transcript = console.host->Transcript();
    int retries = 0;
    // Counts over everything in the host's outputs. A second Ask in one test would count the first
    // one's retries too, unless outputs is cleared in between.
    for (size_t at = transcript.find(kRetry); at != std::string::npos;
         at = transcript.find(kRetry, at + 1))
      ++retries;
    return {retries, transcript};
  }
  ScriptedConsole console;
};

TEST_F(QuestionTest, ShowsThePromptAndMarkAndTheAnswerOnOneLine) {
  double angle = -1;
  Asked asked = Ask({"45"}, {{&angle, ValueType::kDouble}}, kAnglePrompt);
  EXPECT_EQ(asked.transcript, kAnglePrompt + "? 45\r\n");
  // The prompt is written on its own, ahead of the mark, so the first output holds its 14 bytes
  // without "? ".
  EXPECT_EQ(console.host->outputs.front().size(), 14u);
  EXPECT_EQ(angle, 45);
}

TEST_F(QuestionTest, AsksTheWholeQuestionAgainAfterAnUnusableAnswer) {
  double value = -1;
  Asked asked = Ask({"abc", "7"}, {{&value, ValueType::kDouble}});
  // Both the prompt and the mark come again, since the loop in ReadAnswers starts over from the
  // prompt.
  EXPECT_EQ(asked.transcript, "P? abc\r\n" + kRetry + "P? 7\r\n");
  EXPECT_EQ(value, 7);
}

// A Double question answered with the line; an unusable one is followed by "7".
struct NumberCase {
  const char* line;
  // What the target holds at the end: 7 in the refused cases, taken from the second line.
  double value;
  bool retried;
};

// The quotes keep an empty or blank line visible in a failure message.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class DoubleAnswers : public QuestionTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(DoubleAnswers, AreStoredOrRefused) {
  double value = -1;
  Asked asked = Ask({GetParam().line, "7"}, {{&value, ValueType::kDouble}});
  EXPECT_EQ(value, GetParam().value);
  EXPECT_EQ(asked.retries, GetParam().retried ? 1 : 0);
}

// What follows a readable number may be dropped: 12abc gives 12, and &O19 gives 1 because 9 is no
// octal digit. A blank inside, as in "1 2" or "- 5", is refused all the same. So are 1,2 and 12,
// since nothing may be left over after the single target. The prefixed numbers work out as &H1F =
// 16 + 15 = 31 and &O17 = 8 + 7 = 15.
INSTANTIATE_TEST_SUITE_P(
    Questions, DoubleAnswers,
    testing::Values(NumberCase{"12abc", 12, false}, NumberCase{"abc", 7, true},
                    NumberCase{"", 7, true}, NumberCase{"   ", 7, true}, NumberCase{"1,2", 7, true},
                    NumberCase{"12:30", 7, true}, NumberCase{"12,", 7, true},
                    NumberCase{"1 2", 7, true}, NumberCase{"- 5", 7, true},
                    NumberCase{"-5", -5, false}, NumberCase{"  -5  ", -5, false},
                    NumberCase{"1e3", 1000, false}, NumberCase{".", 0, false},
                    NumberCase{"\"5\"", 7, true}, NumberCase{"&H1F", 31, false},
                    NumberCase{"&h1f", 31, false}, NumberCase{"&O17", 15, false},
                    NumberCase{"&O19", 1, false}, NumberCase{"&X1", 7, true}));

// How much of a Double answer its number took: the question still takes the longest
// leading number, and says when something was left unread after it or the number had no
// digit of its own.
struct ReadingCase {
  const char* line;
  bool usable;
  bool textAfterNumber;
  bool numberWithoutDigit;
  double value;
};

TEST(TakeAnswerLine, TellsWhatANumberAnswerLeftUnread) {
  const ReadingCase cases[] = {
      {"12", true, false, false, 12},
      {" 12 ", true, false, false, 12},  // the blanks around it are the field's, not the number's
      {"-5", true, false, false, -5},
      {"1e3", true, false, false, 1000},
      {"1D3", true, false, false, 1000},
      {"1.5E", true, false, false, 1.5},  // a letter without digits is exponent 0
      {"1E+", true, false, false, 1},
      {"&H1F", true, false, false, 31},
      {"&o17", true, false, false, 15},
      {"12abc", true, true, false, 12},
      {" 12abc", true, true, false, 12},
      {"0..5", true, true, false, 0},
      {"-0.0O32", true, true, false, 0},  // a letter O where a zero was meant
      {"0x10", true, true, false, 0},
      {"12#", true, true, false, 12},  // a type suffix is no part of a Double answer
      {"&H1Fz", true, true, false, 31},
      {"&O19", true, true, false, 1},
      {".", true, false, true, 0},
      {"-.", true, false, true, 0},
      {"&H", true, false, true, 0},
      {".E5", true, false, true, 0},
      {"&Hz", true, true, true, 0},
      {"abc", false, false, false, -1},
      {"1,2", false, false, false, 1},
      {"", false, false, false, -1},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(std::string("[") + c.line + "]");
    double value = -1;
    const AnsweredLine taken = TakeAnswerLine(c.line, {{&value, ValueType::kDouble}});
    EXPECT_EQ(taken.typed, c.line);
    EXPECT_EQ(taken.usable, c.usable);
    EXPECT_EQ(TakeAnswers(c.line, {{&value, ValueType::kDouble}}), c.usable);
    // A whole number is a usable line whose number has a digit and leaves nothing unread.
    const std::optional<double> whole = TakeWholeNumber(c.line);
    EXPECT_EQ(whole.has_value(), c.usable && !c.textAfterNumber && !c.numberWithoutDigit);
    if (whole) {
      EXPECT_EQ(*whole, c.value);
    }
    if (!c.usable) continue;
    EXPECT_EQ(taken.textAfterNumber, c.textAfterNumber);
    EXPECT_EQ(taken.numberWithoutDigit, c.numberWithoutDigit);
    EXPECT_EQ(value, c.value);
  }
  // A Text answer is all of it, whatever it holds.
  std::string text;
  const AnsweredLine name = TakeAnswerLine("12abc", {{&text, ValueType::kText}});
  EXPECT_TRUE(name.usable);
  EXPECT_FALSE(name.textAfterNumber);
  EXPECT_FALSE(name.numberWithoutDigit);
}

// The question returns how the line it took was read, not a refused one before it.
TEST_F(QuestionTest, ReturnsTheLineItTook) {
  double value = -1;
  console.host->waitEvents.push_back(Host::Keys("abc\r"));
  console.host->waitEvents.push_back(Host::Keys(" 12abc\r"));
  BeginQuestion(0, PromptMode::kPromptAndMark, "P");
  const AnsweredLine answered = ReadAnswers({{&value, ValueType::kDouble}});
  EXPECT_EQ(answered.typed, " 12abc");
  EXPECT_TRUE(answered.usable);
  EXPECT_TRUE(answered.textAfterNumber);
  EXPECT_EQ(value, 12);
  // The console shows what was typed, as ever.
  EXPECT_EQ(console.host->Transcript(), "P? abc\r\n" + kRetry + "P?  12abc\r\n");
}

// A Text question answered with the line; a refused one is followed by "next".
struct TextCase {
  const char* line;
  const char* text;
  bool retried;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class TextAnswers : public QuestionTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextAnswers, AreStoredOrRefused) {
  // Not empty at the start, so a stored empty answer differs from a target left untouched.
  std::string text = "old";
  Asked asked = Ask({GetParam().line, "next"}, {{&text, ValueType::kText}});
  EXPECT_EQ(text, GetParam().text);
  EXPECT_EQ(asked.retries, GetParam().retried ? 1 : 0);
}

// Unlike a number, an empty or blank line is a usable answer here. Blanks around plain text are
// dropped, those inside quotes are kept. The colon in C:\work passes only within quotes. A quote
// in the middle of plain text is an ordinary character and a missing closing quote is accepted,
// but text behind a closing quote is refused.
INSTANTIATE_TEST_SUITE_P(
    Questions, TextAnswers,
    testing::Values(TextCase{"  data  ", "data", false}, TextCase{"", "", false},
                    TextCase{"   ", "", false}, TextCase{"\"a,b\"", "a,b", false},
                    TextCase{"\"a b\"  ", "a b", false}, TextCase{"\" a \"", " a ", false},
                    TextCase{"C:\\work", "next", true}, TextCase{"\"C:\\work\"", "C:\\work", false},
                    TextCase{"\"ab\"c", "next", true}, TextCase{"a\"b", "a\"b", false},
                    TextCase{"\"open", "open", false}, TextCase{"a b", "a b", false},
                    TextCase{"\x82\xa0\x81\x40", "\x82\xa0\x81\x40", false}));

TEST_F(QuestionTest, SeveralTargetsTakeOneFieldEach) {
  double x = 0;
  std::string name;
  // One line fills both targets, so the "2" is there only in case of a refusal.
  Asked asked = Ask({"1.5,town", "2"}, {{&x, ValueType::kDouble}, {&name, ValueType::kText}});
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(name, "town");
  EXPECT_EQ(asked.retries, 0);
}

TEST_F(QuestionTest, AMissingFieldAsksAgainAndKeepsWhatWasStored) {
  double x = 0, y = 0;
  // TakeAnswers stores field by field and takes nothing back: 3 reaches x before the second field
  // is found missing, and the next line replaces it with 4.
  console.host->waitEvents.push_back(Host::Keys("3\r"));
  console.host->waitEvents.push_back(Host::Keys("4,5\r"));
  // kMarkOnly leaves out the prompt flag, so this text is recorded but must not turn up in the
  // transcript.
  BeginQuestion(0, PromptMode::kMarkOnly, "ignored");
  ReadAnswers({{&x, ValueType::kDouble}, {&y, ValueType::kDouble}});
  EXPECT_EQ(console.host->Transcript(), "? 3\r\n" + kRetry + "? 4,5\r\n");
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
}

TEST_F(QuestionTest, IntegerTargetsRefuseWhatDoesNotFit) {
  int16_t count = 0;
  uint8_t byte = 0;
  // 40000 is above 32767, and &HFFFF is refused rather than stored as -1, which makes two retries
  // before 12.
  Asked asked = Ask({"40000", "&HFFFF", "12"}, {{&count, ValueType::kInt16}});
  EXPECT_EQ(count, 12);
  EXPECT_EQ(asked.retries, 2);
  console.host->outputs.clear();
  // 256 is one more than a byte holds; 255 is the largest that fits.
  Ask({"256", "255"}, {{&byte, ValueType::kByte}});
  EXPECT_EQ(byte, 255);
}

// From a stream the next line is the next question's: a refusal is shown and stops the run
// with error 13, and no further line is read.
TEST_F(QuestionTest, AnUnusableAnswerFromAStreamStopsTheRun) {
  console.host->fromStream = true;
  for (const std::string answer : {"abc", "", "1,2", "\"5\""}) {
    SCOPED_TRACE(answer);
    double value = -1;
    console.host->outputs.clear();
    // The 7 of the previous round is still queued and would otherwise be read as this round's
    // answer.
    console.host->waitEvents.clear();
    console.host->waitEvents.push_back(Host::Keys(answer + "\r"));
    console.host->waitEvents.push_back(Host::Keys("7\r"));
    BeginQuestion(0, PromptMode::kPromptAndMark, "P");
    try {
      ReadAnswers({{&value, ValueType::kDouble}});
      FAIL() << "the question returned";
    } catch (const UnhandledRunError& e) {
      EXPECT_EQ(e.error, kTypeMismatch);
      // The location of kQuestionRefusedOnStream, MakeLocation(0x71, 3).
      EXPECT_EQ(e.location, 0x7103);
    }
    EXPECT_EQ(console.host->Transcript(), "P? " + answer + "\r\n" + kRetry);
    // The 7 is still waiting: the error left ReadAnswers before a second line was read.
    EXPECT_EQ(console.host->waitEvents.size(), 1u);
  }
  // A usable answer is taken as ever.
  console.host->outputs.clear();
  console.host->waitEvents.clear();
  double value = -1;
  Asked asked = Ask({"12abc"}, {{&value, ValueType::kDouble}});
  EXPECT_EQ(asked.retries, 0);
  EXPECT_EQ(value, 12);
}

TEST_F(QuestionTest, ClosingTheWindowEndsTheRunQuietly) {
  double value = -1;
  // Without Enter the 12 never becomes a line, so ReadLine returns no value, TakeAnswers is not
  // called and the target keeps its -1.
  console.host->waitEvents.push_back(Host::Keys("12"));
  BeginQuestion(0, PromptMode::kPromptAndMark, "P");
  try {
    ReadAnswers({{&value, ValueType::kDouble}});
    FAIL() << "the question returned";
  } catch (const RunEndedOutsideRun& e) {
    EXPECT_EQ(e.exitStatus, kExitInterrupted);
  }
  EXPECT_EQ(value, -1);
  EXPECT_EQ(console.host->Transcript().find(kRetry), std::string::npos);
}

TEST_F(QuestionTest, AQuestionNeedsTheConsole) {
  double value = 0;
  SetCurrentConsole(nullptr);
  // Only records the question, so it needs no console and can stand outside the try; ReadAnswers
  // looks for the console before it writes anything.
  BeginQuestion(0, PromptMode::kPromptAndMark, "P");
  try {
    ReadAnswers({{&value, ValueType::kDouble}});
    FAIL() << "asked without a console";
  } catch (const UnhandledRunError& e) {
    EXPECT_EQ(e.error, 1000);
  }
}

}  // namespace
}  // namespace geoshift
