#ifndef GEOSHIFT_CONSOLE_QUESTIONS_H_
#define GEOSHIFT_CONSOLE_QUESTIONS_H_

#include <cstdint>
#include <initializer_list>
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

// destination 0 is the console. The prompt is taken as the prompt text of the question.
void BeginQuestion(uint16_t destination, PromptMode mode, std::string_view prompt);
// Shows the question, reads a line and stores one field into each target, asking again
// until every target got a usable field and nothing is left over. When the window is
// closed meanwhile the run ends quietly from inside.
void ReadAnswers(std::initializer_list<AnswerTarget> targets);

// Whether a typed answer line gives every target a usable field with nothing left over,
// as ReadAnswers judges it; the targets receive their values. Where an answer is given
// before it is typed (the command line), this is how it is checked.
bool TakeAnswers(std::string_view line, std::initializer_list<AnswerTarget> targets);

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLE_QUESTIONS_H_
