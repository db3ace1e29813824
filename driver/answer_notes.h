#ifndef GEOSHIFT_DRIVER_ANSWER_NOTES_H_
#define GEOSHIFT_DRIVER_ANSWER_NOTES_H_

#include <string>
#include <string_view>

#include "console/questions.h"

namespace geoshift {

// What the run does with a number answer besides storing it: a scale is replaced by 1
// before the transformation is prepared, and the end of the run says so, and says where an
// answer went on after its number, so that the value used is never other than what was
// typed without a word.

// Whether a scale answer is replaced by 1 (statements 38 and 39): 0 and below, so that a
// scale is never a mirror.
inline bool ScaleReplacedByOne(double scale) { return scale <= 0; }

// One number question's answer: the question's prompt, the line typed and how it was taken,
// the value read, and whether it is a scale.
struct NumberAnswer {
  std::string_view question;
  const AnsweredLine& answered;
  double read;
  bool scale;
};

// The note for standard error on an answer the run uses otherwise than typed: its field
// went on after its number, or it is a scale replaced by 1. Code page 932 text with its line
// feed: the map's name and the typed line shown with their control bytes escaped, e.g.
// "town.mif: 入力どおりに使わなかった答え: 回転角度　°： '12abc' -> 12". Empty for an answer
// used as typed.
// See docs/behaviour.md, "Answers not used as typed are noted".
std::string NumberAnswerNote(std::string_view mapName, const NumberAnswer& answer);

}  // namespace geoshift

#endif  // GEOSHIFT_DRIVER_ANSWER_NOTES_H_
