#include "console/questions.h"

#include <string>

#include "console/answer_field.h"
#include "console/console_window.h"
#include "core/error_numbers.h"
#include "core/run_state.h"

namespace geoshift {

// A question on no console, or on a destination that is not the console.
constexpr LocationCode kQuestionNoConsole = MakeLocation(0x71, 1);
constexpr LocationCode kQuestionNotAConsole = MakeLocation(0x71, 2);
// An answer refused on a stream of answers.
constexpr LocationCode kQuestionRefusedOnStream = MakeLocation(0x71, 3);

namespace {

constexpr uint8_t kShowPrompt = 1;
constexpr uint8_t kShowMark = 2;
constexpr size_t kMaxPromptBytes = 255;
constexpr std::string_view kQuestionMark = "? ";
// "もう一度入力してください" and CR LF, in code page 932.
constexpr std::string_view kRetryMessage =
    "\x82\xe0\x82\xa4\x88\xea\x93\x78\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3"
    "\x82\xa2\r\n";
static_assert(kRetryMessage.size() == 26);

// What BeginQuestion recorded for the next ReadAnswers.
struct QuestionContext {
  uint16_t destination = 0;
  uint8_t flags = kShowMark;
  std::string prompt;
};

QuestionContext& TheQuestion() {
  static QuestionContext question;
  return question;
}

uint8_t FlagsFor(PromptMode mode) {
  switch (mode) {
    case PromptMode::kMarkOnly:
      return kShowMark;
    case PromptMode::kPromptOnly:
      return kShowPrompt;
    case PromptMode::kPromptAndMark:
      return kShowPrompt | kShowMark;
  }
  return kShowMark;
}

ConsoleWindow& QuestionConsole(const QuestionContext& question) {
  ConsoleWindow* console = CurrentConsole();
  if (console == nullptr || console->IsClosed()) RaiseError(kNoConsole, kQuestionNoConsole);
  if (question.destination != 0) RaiseError(kNotAConsole, kQuestionNotAConsole);
  return *console;
}

}  // namespace

// One attempt: every target gets its field, and nothing may be left after the last.
AnsweredLine TakeAnswerLine(std::string_view line, std::initializer_list<AnswerTarget> targets) {
  AnsweredLine answered;
  answered.typed.assign(line);
  FieldStart start = 0;
  for (const AnswerTarget& target : targets) {
    std::string_view field;
    NumberExtent extent;
    if (!ScanField(line, start, target.type == ValueType::kText, field)) return answered;
    if (!StoreField(field, target, &extent)) return answered;
    if (target.type == ValueType::kText) continue;
    answered.textAfterNumber = answered.textAfterNumber || extent.length < field.size();
    answered.numberWithoutDigit = answered.numberWithoutDigit || !extent.digit;
  }
  answered.usable = !start.has_value();
  return answered;
}

bool TakeAnswers(std::string_view line, std::initializer_list<AnswerTarget> targets) {
  return TakeAnswerLine(line, targets).usable;
}

std::optional<double> TakeWholeNumber(std::string_view line) {
  double value = 0;
  const AnsweredLine taken = TakeAnswerLine(line, {{&value, ValueType::kDouble}});
  if (!taken.usable || taken.textAfterNumber || taken.numberWithoutDigit) return std::nullopt;
  return value;
}

void BeginQuestion(uint16_t destination, PromptMode mode, std::string_view prompt) {
  QuestionContext& question = TheQuestion();
  question.destination = destination;
  question.flags = FlagsFor(mode);
  question.prompt.assign(prompt.substr(0, kMaxPromptBytes));
}

void SayAnswerRefused() { QuestionConsole(TheQuestion()).WriteText(kRetryMessage); }

AnsweredLine ReadAnswers(std::initializer_list<AnswerTarget> targets) {
  const QuestionContext question = TheQuestion();
  for (;;) {
    ConsoleWindow& console = QuestionConsole(question);
    if (question.flags & kShowPrompt) console.WriteText(question.prompt);
    if (question.flags & kShowMark) console.WriteText(kQuestionMark);
    std::optional<std::string> line = console.ReadLine();
    if (!line) EndRunWindowClosed();
    AnsweredLine answered = TakeAnswerLine(*line, targets);
    if (answered.usable) return answered;
    console.WriteText(kRetryMessage);
    // Asked again, the question would take the line meant for the next one, and every
    // later answer would shift by one: a stream of answers stops at the first refusal.
    // See docs/behaviour.md, "A refused answer in a pipe stops the run".
    if (console.AnswersFromStream()) RaiseError(kTypeMismatch, kQuestionRefusedOnStream);
  }
}

}  // namespace geoshift
