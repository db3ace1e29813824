#include "objects/text_angle_line.h"

namespace geoshift {

namespace {

constexpr std::string_view kAngleWord = "Angle ";
constexpr std::string_view kOptionWords[] = {"Spacing", "Justify"};
constexpr std::string_view kFontWord = "Font";

bool IsIndentation(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool IsTextAngleLine(std::string_view line) {
  // The field cutter returns "Angle " exactly when the line, its indentation dropped,
  // begins with those six bytes; this asks the same without cutting the line.
  return StartsWithKeywordInAnyCase(WithoutIndentation(line), kAngleWord);
}

bool IsTextFontLine(std::string_view line) {
  const std::string_view rest = WithoutIndentation(line);
  if (!StartsWithKeywordInAnyCase(rest, kFontWord)) return false;
  return rest.size() == kFontWord.size() || IsIndentation(rest[kFontWord.size()]) ||
         rest[kFontWord.size()] == '(';
}

bool IsTextOptionLine(std::string_view line) {
  const std::string_view first = FirstWordOf(line);
  for (const std::string_view word : kOptionWords) {
    if (IsKeywordInAnyCase(first, word)) return true;
  }
  return false;
}

}  // namespace geoshift
