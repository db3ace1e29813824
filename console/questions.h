#ifndef GEOSHIFT_CONSOLE_QUESTIONS_H_
#define GEOSHIFT_CONSOLE_QUESTIONS_H_

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace geoshift {

enum class PromptMode : uint16_t {
  kMarkOnly = 0,       // "? "
  kPromptOnly = 1,     // the prompt
  kPromptAndMark = 2,  // the prompt, then "? "
};

// The type of a variable that receives an answer.
enum class ValueType : uint16_t {
  kInt16 = 0,
  kInt32 = 1,
  kSingle = 2,
  kDouble = 3,
  kByte = 4,
  kText = 16,
};

struct AnswerTarget {
  void* address;  // int16_t*, int32_t*, float*, double*, uint8_t* or std::string*
  ValueType type;
};

// How one typed answer line was taken.
struct AnsweredLine {
  std::string typed;    // the line as it was typed
  bool usable = false;  // every target got a usable field, and nothing was left over
  // A number target's field went on after its number, and the rest was left unread
  // ("12abc", "0..5", "0x10"): the value is not all that was typed.
  bool textAfterNumber = false;
  // A number target's number held no digit of its own (".", "&H", ".E5"): it is 0.
  bool numberWithoutDigit = false;
};

// destination 0 is the console. The prompt is taken as the prompt text of the question.
void BeginQuestion(uint16_t destination, PromptMode mode, std::string_view prompt);
// Shows the question, reads a line and stores one field into each target, asking again
// until every target got a usable field and nothing is left over; returns how that line
// was taken. When the window is closed meanwhile the run ends quietly from inside.
AnsweredLine ReadAnswers(std::initializer_list<AnswerTarget> targets);

// The retry message a refused answer gets, for an answer the caller refuses after the
// question took it, before it asks the question again.
void SayAnswerRefused();

// What ReadAnswers makes of one typed answer line; the targets receive their values. Where
// an answer is given before it is typed (the command line), this is how it is checked.
AnsweredLine TakeAnswerLine(std::string_view line, std::initializer_list<AnswerTarget> targets);
// Whether the line is usable (TakeAnswerLine).
bool TakeAnswers(std::string_view line, std::initializer_list<AnswerTarget> targets);
// The value of a line that is one number and nothing else, as a number question reads it:
// the question takes it, its number has a digit, and nothing of it is left unread (blanks
// before and after it aside, which the question skips). Nothing for any other line, such
// as "12abc" or "0..5", of which the question would take a leading part.
std::optional<double> TakeWholeNumber(std::string_view line);

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLE_QUESTIONS_H_
