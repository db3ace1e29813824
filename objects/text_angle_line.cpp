#include "objects/text_angle_line.h"

#include "text/text_ops.h"

namespace geoshift {

namespace {
constexpr std::string_view kAngleWord = "Angle ";
}  // namespace

bool IsTextAngleLine(std::string_view line) {
  // The field cutter returns "Angle " exactly when the rest, its leading blanks dropped,
  // begins with those six bytes; this asks the same without cutting the line.
  if (line.size() < static_cast<size_t>(kIndentBytes)) return false;
  const std::string_view rest = line.substr(kIndentBytes);
  const size_t firstByte = rest.find_first_not_of(' ');
  if (firstByte == std::string_view::npos) return false;
  // In any letter case. See docs/behaviour.md, "Keywords in any letter case".
  return StartsWithKeywordInAnyCase(rest.substr(firstByte), kAngleWord);
}

}  // namespace geoshift
