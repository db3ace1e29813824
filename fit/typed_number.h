#ifndef GEOSHIFT_FIT_TYPED_NUMBER_H_
#define GEOSHIFT_FIT_TYPED_NUMBER_H_

#include <optional>
#include <string>
#include <string_view>

namespace geoshift {

// A number as an answer to one of the dialogue's number questions: the text to type, and
// the double the question makes of it.
struct TypedNumber {
  std::string text;
  double value = 0;
  // Whether value is the double asked for. The question's reading is not correctly rounded
  // (it scales in 80-bit arithmetic and rounds once more to double), so a double may be
  // reached by no text: the text is then one that reaches the nearest double any text
  // reaches.
  bool exact = true;
};

// What a number question makes of a text typed whole (TakeWholeNumber), within the line
// editor's limit; nothing when the question would not take all of it.
std::optional<double> ReadAsTyped(std::string_view text);

// The shortest text that the question reads back as exactly the value: the fewest
// significant digits (1 to 17, the correctly rounded text of each count, and at 16 digits
// and more also its neighbours, which the question's own rounding may need; then 18 and 19
// digits with theirs), written as a plain decimal from 1E-7 up to below 1E21 ("139.5468",
// "-0.0032", "1000") and with an exponent after "E" outside them ("1E-10", "2.5E21").
// Zero of either sign is "0". Finite values only.
// See docs/behaviour.md, "The fitted numbers are typed in their shortest form".
TypedNumber ShortestTypedNumber(double value);

}  // namespace geoshift

#endif  // GEOSHIFT_FIT_TYPED_NUMBER_H_
