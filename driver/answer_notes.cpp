#include "driver/answer_notes.h"

#include <charconv>

#include "text/escaped_names.h"

namespace geoshift {

namespace {

// 入力どおりに使わなかった答え ("answers not used as typed").
constexpr std::string_view kNotUsedAsTyped =
    "\x93\xfc\x97\xcd\x82\xc7\x82\xa8\x82\xe8\x82\xc9\x8e\x67\x82\xed\x82\xc8\x82\xa9\x82\xc1"
    "\x82\xbd\x93\x9a\x82\xa6";  // 28 bytes

// The value as the shortest decimal that reads back as the same double: 12, 0.5, -0, 1e+300.
std::string ShownValue(double value) {
  char digits[32];
  const std::to_chars_result shown = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, shown.ptr);
}

}  // namespace

std::string NumberAnswerNote(std::string_view mapName, const NumberAnswer& answer) {
  const bool replaced = answer.scale && ScaleReplacedByOne(answer.read);
  if (!replaced && !answer.answered.textAfterNumber) return {};
  const double used = replaced ? 1 : answer.read;
  // See docs/behaviour.md, "Names on standard error show their control bytes escaped".
  return EscapedName(mapName, ShownCharset::kCp932) + ": " + std::string(kNotUsedAsTyped) + ": " +
         std::string(answer.question) + " " +
         QuotedArgument(answer.answered.typed, ShownCharset::kCp932) + " -> " + ShownValue(used) +
         "\n";
}

}  // namespace geoshift
