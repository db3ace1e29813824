// Any double through the two number pictures: a number that fits takes exactly the
// field's width and reads back as the value rounded to the field's last decimal; one that
// does not fit gives the value in its general form.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/float_status.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_entry.h"
#include "numeric/picture_format.h"

namespace geoshift::fuzzing {
namespace {

// The scaling by the inexact powers of ten and the rounding of the digits may move a value
// by a few units of the 64-bit significand before the decimals are cut; this is far more.
constexpr double kScalingSlack = 0x1p-48;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, an optional "-" right before the digits, digits, ".", exactly the decimals.
bool IsFixedForm(const std::string& text, const PictureField& field) {
  const size_t width = field.intPositions + 1u + field.fracDigits;
  if (text.size() != width) return false;
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  if (text[i] == '-') ++i;
  const size_t point = width - 1 - field.fracDigits;
  if (i >= point || text[point] != '.') return false;
  for (size_t k = i; k < width; ++k) {
    if (k != point && !IsDigit(text[k])) return false;
  }
  // One 0 before the point for a value below 1; never a leading 0 otherwise.
  return !(text[i] == '0' && i + 1 != point);
}

// A sign ("-" or a blank), digits, perhaps a point and more digits, perhaps "E+" or "E-"
// and three digits of exponent.
bool IsGeneralForm(const std::string& text) {
  if (text.size() < 2 || (text[0] != '-' && text[0] != ' ')) return false;
  size_t i = 1;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (digits == 0) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t fraction = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++fraction, ++digits;
    if (fraction == 0) return false;
  }
  if (digits > 15) return false;
  if (i == text.size()) return true;
  if (text.size() - i != 5 || text[i] != 'E' || (text[i + 1] != '+' && text[i + 1] != '-')) {
    return false;
  }
  return IsDigit(text[i + 2]) && IsDigit(text[i + 3]) && IsDigit(text[i + 4]);
}

// Read as a long double: fifteen digits rounded up near the largest double lie beyond it.
long double ReadBack(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

void CheckField(double v, const PictureField& field, std::string_view input) {
  const std::string text = PictureFieldText(v, field);
  if (!std::isfinite(v)) {
    FUZZ_CHECK(text == (std::isnan(v) ? "nan" : "inf"), input);
    return;
  }

  const double half = 0.5 * std::pow(10.0, -field.fracDigits);
  const double slack = std::fabs(v) * kScalingSlack + 1e-300;
  // A minus sign takes one of the positions before the point.
  const double limit =
      v < 0 ? std::pow(10.0, field.intPositions - 1) : std::pow(10.0, field.intPositions);
  const double magnitude = std::fabs(v);

  if (!IsFixedForm(text, field)) {
    // It did not fit: the value rounds to the limit or beyond.
    FUZZ_CHECK(magnitude >= limit - half - slack, input);
    const std::string& general = text;
    FUZZ_CHECK(IsGeneralForm(general), input);
    FUZZ_CHECK((general[0] == '-') == (v < 0), input);
    FUZZ_CHECK(std::fabs(ReadBack(general) - v) <= magnitude * 1e-14L, input);
    return;
  }
  // It fits (the field's width, as IsFixedForm found): the value rounded to the field's
  // last decimal.
  FUZZ_CHECK(magnitude < limit - half + slack, input);
  FUZZ_CHECK((text.find('-') != std::string::npos) == (v < 0), input);
  FUZZ_CHECK(std::fabs(ReadBack(text) - v) <= half + slack, input);
}

}  // namespace
}  // namespace geoshift::fuzzing

// An even first byte: the double's eight bytes follow, then perhaps a byte that scales it.
// An odd first byte: the double is written out as decimal text (the seeds are the numbers
// of the sample maps, and mutated digits stay near the values maps hold).
namespace geoshift::fuzzing {

void SetUpTarget() { SetWorkingFloatMode(); }

void TryInput(const FuzzInput& in) {
  const std::string_view input = in.whole;
  double v;
  const std::string_view rest = in.rest;
  if (in.choice & 1) {
    v = std::strtod(std::string(rest).c_str(), nullptr);
    CheckField(v, kCoordField, input);
    CheckField(v, kAngleField, input);
    return;
  }
  if (rest.size() < sizeof(double)) return;
  std::memcpy(&v, rest.data(), sizeof v);
  CheckField(v, kCoordField, input);
  CheckField(v, kAngleField, input);
  // Values near the fields' edges are rare among random bits: also try the value scaled
  // down into the range the fields hold, by the power of two the next byte names.
  if (rest.size() > sizeof(double) && std::isfinite(v)) {
    const double scaled =
        std::ldexp(v, -static_cast<int>(static_cast<uint8_t>(rest[sizeof(double)])) * 4);
    CheckField(scaled, kCoordField, input);
    CheckField(scaled, kAngleField, input);
  }
}

}  // namespace geoshift::fuzzing
