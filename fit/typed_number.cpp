#include "fit/typed_number.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/line_editor.h"
#include "console/questions.h"

namespace geoshift {

namespace {

// The digit counts tried: a double needs at most 17 in a correctly rounded reading, and two
// more give the question's reading room for a double it reaches only by a neighbour.
constexpr int kMostDigitsTried = 19;
// From this count on, the correctly rounded text's neighbours are tried too: below it the
// texts of one count lie more than a unit of the double's last place apart, and only the
// nearest can reach it.
constexpr int kNeighbourDigits = 16;
// How many neighbours on each side: the question's scaling errs by a few units of the 80-bit
// last place, which is far less than one step of the 17th digit.
constexpr int kNeighbours = 3;

// A decimal: significand (no trailing zeros) times ten to the exponent, and its sign.
struct Decimal {
  bool negative = false;
  uint64_t significand = 0;
  int exponent = 0;
};

// The correctly rounded decimal of the value with that many significant digits (the C
// library's printf rounds correctly).
Decimal CorrectlyRounded(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
  Decimal decimal;
  const char* p = text;
  if (*p == '-') {
    decimal.negative = true;
    ++p;
  }
  int count = 0;
  for (; *p != 'e'; ++p) {
    if (*p == '.') continue;
    decimal.significand = decimal.significand * 10 + static_cast<uint64_t>(*p - '0');
    ++count;
  }
  decimal.exponent = std::atoi(p + 1) - (count - 1);
  return decimal;
}

Decimal WithoutTrailingZeros(Decimal decimal) {
  while (decimal.significand != 0 && decimal.significand % 10 == 0) {
    decimal.significand /= 10;
    ++decimal.exponent;
  }
  return decimal;
}

// "139.5468", "-0.0032", "1000".
std::string PlainForm(const Decimal& decimal) {
  std::string digits = std::to_string(decimal.significand);
  std::string text = decimal.negative ? "-" : "";
  const int count = static_cast<int>(digits.size());
  if (decimal.exponent >= 0) return text + digits + std::string(decimal.exponent, '0');
  const int point = count + decimal.exponent;  // digits before the point
  if (point > 0) return text + digits.substr(0, point) + "." + digits.substr(point);
  return text + "0." + std::string(-point, '0') + digits;
}

// "3.2E-3", "1E20".
std::string ExponentForm(const Decimal& decimal) {
  const std::string digits = std::to_string(decimal.significand);
  std::string text = decimal.negative ? "-" : "";
  text += digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  return text + "E" + std::to_string(decimal.exponent + static_cast<int>(digits.size()) - 1);
}

// The decimal exponents written as a plain decimal: from 1E-7 up to below 1E21, as most
// languages print their shortest numbers, so that 1000 reads 1000 and 0.001 reads 0.001.
constexpr int kLeastPlainExponent = -7;
constexpr int kFirstExponentForm = 21;

// A decimal's texts, the one written first: the plain form within the plain exponents, the
// exponent form outside them. The other is tried next, as the question may read it apart.
std::vector<std::string> Forms(const Decimal& decimal) {
  const Decimal d = WithoutTrailingZeros(decimal);
  std::string plain = PlainForm(d), exponent = ExponentForm(d);
  const int leading = d.exponent + static_cast<int>(std::to_string(d.significand).size()) - 1;
  if (leading >= kLeastPlainExponent && leading < kFirstExponentForm) return {plain, exponent};
  return {exponent, plain};
}

struct Candidate {
  std::string text;
  double value;
};

// The neighbours of a decimal in its last digit, nearest first; a significand that gains or
// loses a digit stays a decimal of the count it has.
std::vector<Decimal> Neighbours(const Decimal& decimal) {
  std::vector<Decimal> neighbours;
  for (int k = 1; k <= kNeighbours; ++k) {
    for (const int sign : {1, -1}) {
      Decimal neighbour = decimal;
      const auto step = static_cast<uint64_t>(k);
      if (sign < 0 && neighbour.significand <= step) continue;
      neighbour.significand =
          sign > 0 ? neighbour.significand + step : neighbour.significand - step;
      neighbours.push_back(neighbour);
    }
  }
  return neighbours;
}

}  // namespace

std::optional<double> ReadAsTyped(std::string_view text) {
  if (text.size() > static_cast<size_t>(LineEditor::kMaxLineBytes)) return std::nullopt;
  return TakeWholeNumber(text);
}

TypedNumber ShortestTypedNumber(double value) {
  if (value == 0) return {"0", 0.0, true};
  std::vector<Candidate> tried;
  // The first text of a decimal's forms that the question reads as the value.
  const auto reaching = [&](const Decimal& decimal) -> std::optional<std::string> {
    for (const std::string& text : Forms(decimal)) {
      const std::optional<double> read = ReadAsTyped(text);
      if (!read) continue;
      tried.push_back({text, *read});
      if (*read == value) return text;
    }
    return std::nullopt;
  };
  for (int digits = 1; digits <= kMostDigitsTried; ++digits) {
    const Decimal nearest = CorrectlyRounded(value, digits);
    if (std::optional<std::string> text = reaching(nearest)) return {*text, value, true};
    if (digits < kNeighbourDigits) continue;
    for (const Decimal& neighbour : Neighbours(nearest)) {
      if (std::optional<std::string> text = reaching(neighbour)) return {*text, value, true};
    }
  }
  // No text reaches the value: the shortest of those that reach the nearest double reached.
  // See docs/behaviour.md, "The fitted numbers are typed in their shortest form".
  const Candidate* best = nullptr;
  for (const Candidate& candidate : tried) {
    if (best == nullptr) {
      best = &candidate;
      continue;
    }
    const double distance = std::fabs(candidate.value - value);
    const double bestDistance = std::fabs(best->value - value);
    if (distance < bestDistance ||
        (distance == bestDistance && candidate.text.size() < best->text.size())) {
      best = &candidate;
    }
  }
  if (best == nullptr)
    return {ExponentForm(CorrectlyRounded(value, kMostDigitsTried)), value, false};
  return {best->text, best->value, false};
}

}  // namespace geoshift
