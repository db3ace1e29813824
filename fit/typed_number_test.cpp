#include "fit/typed_number.h"

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/float_status.h"
#include "testing/double_bits.h"

namespace geoshift {
namespace {

// The correctly rounded shortest text of a double (the C++ library's), and its count of
// significant digits.
std::string ShortestCorrectlyRounded(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  return std::string(text, end.ptr);
}
int SignificantDigits(const std::string& text) {
  int digits = 0;
  bool leading = true;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (c != '0') leading = false;
    if (!leading) ++digits;
  }
  // Trailing zeros of a plain "1000" are not significant.
  if (text.find_first_of("eE.") == std::string::npos) {
    for (size_t i = text.size(); i > 0 && text[i - 1] == '0'; --i) --digits;
  }
  return digits;
}

class TypedNumberTest : public testing::Test {
 protected:
  void SetUp() override { SetWorkingFloatMode(); }
};

// The shortest text, in the plain form unless the exponent form is shorter.
TEST_F(TypedNumberTest, TheShortestTextPlainOrWithAnExponent) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {30, "30"},
      {-0.0032, "-0.0032"},
      {139.5468, "139.5468"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
      {1e-10, "1E-10"},
      {0.001, "0.001"},
      {0.0012, "0.0012"},
      {1.5e-5, "0.000015"},
      {1e-7, "0.0000001"},  // the least exponent written plain
      {1.5e-8, "1.5E-8"},
      {100, "100"},
      {1000, "1000"},
      {1000000, "1000000"},
      {1e20, "100000000000000000000"},  // the largest exponent written plain
      {1e21, "1E21"},
      {-2.5e21, "-2.5E21"},
      {406547.2, "406547.2"},
      {1.7976931348623157e308, "1.7976931348623157E308"},
      {5e-324, "5E-324"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TypedNumber typed = ShortestTypedNumber(c.value);
    EXPECT_EQ(typed.text, c.text);
    EXPECT_TRUE(typed.exact);
    EXPECT_EQ(Hex(typed.value), Hex(c.value == 0 ? 0.0 : c.value));
    EXPECT_EQ(ReadAsTyped(typed.text), typed.value);
  }
}

// The question's reading scales in 80-bit arithmetic and rounds again, so for some doubles
// the correctly rounded shortest text reads as the double beside it: the typed text is then
// the shortest the question reads as the double, a neighbour of the correctly rounded one.
TEST_F(TypedNumberTest, ADoubleTheQuestionReadsOtherwiseGetsATextItReadsRight) {
  const struct {
    double value;
    const char* correctlyRounded;
    const char* text;
  } cases[] = {
      {4.73304009310082e-150, "4.73304009310082e-150", "4.7330400931008198E-150"},
      {7.643370828400987e-249, "7.643370828400987e-249", "7.643370828400986E-249"},
      {-4.957290855289794e-143, "-4.957290855289794e-143", "-4.9572908552897936E-143"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(ShortestCorrectlyRounded(c.value), c.correctlyRounded);
    EXPECT_NE(ReadAsTyped(c.correctlyRounded), c.value);
    const TypedNumber typed = ShortestTypedNumber(c.value);
    EXPECT_EQ(typed.text, c.text);
    EXPECT_TRUE(typed.exact);
    EXPECT_EQ(ReadAsTyped(typed.text), c.value);
  }
}

// The texts of one fewer significant digit than the typed text that lie nearest the
// value: the correctly rounded one and its neighbours three steps either way, each in the
// exponent form.
std::vector<std::string> NearestShorterTexts(double value, int digits) {
  std::vector<std::string> texts;
  if (digits <= 1) return texts;
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 2, value);
  const std::string rounded = text;
  const size_t e = rounded.find('e');
  const bool negative = rounded[0] == '-';
  std::string digitsOnly;
  for (char c : rounded.substr(0, e)) {
    if (c >= '0' && c <= '9') digitsOnly += c;
  }
  const long long significand = std::stoll(digitsOnly);
  const int exponent = std::stoi(rounded.substr(e + 1)) - (digits - 2);
  for (long long step = -3; step <= 3; ++step) {
    if (significand + step <= 0) continue;
    texts.push_back(std::string(negative ? "-" : "") + std::to_string(significand + step) + "E" +
                    std::to_string(exponent));
  }
  return texts;
}

// On seeded doubles of every exponent the text reads back as the double and fits the line
// editor; no text of one digit fewer near the value reads back as it; and it is never
// longer than the correctly rounded shortest text when the question reads that one right
// (the question's own rounding may let a shorter one do).
TEST_F(TypedNumberTest, SeededDoublesReadBackFromTheirShortestText) {
  std::mt19937_64 random(20270102);
  int readOtherwise = 0;
  for (int i = 0; i < 4000; ++i) {
    const uint64_t bits = (random() & 0x800FFFFFFFFFFFFFu) | ((1 + random() % 2045) << 52);
    const double value = std::bit_cast<double>(bits);
    SCOPED_TRACE(Hex(value));
    const TypedNumber typed = ShortestTypedNumber(value);
    ASSERT_TRUE(typed.exact);
    EXPECT_EQ(Hex(*ReadAsTyped(typed.text)), Hex(value)) << typed.text;
    EXPECT_LE(typed.text.size(), 255u);
    const int digits = SignificantDigits(typed.text);
    for (const std::string& shorter : NearestShorterTexts(value, digits)) {
      EXPECT_NE(ReadAsTyped(shorter), value) << typed.text << " but " << shorter;
    }
    const std::string nearest = ShortestCorrectlyRounded(value);
    if (ReadAsTyped(nearest) == value) {
      EXPECT_LE(digits, SignificantDigits(nearest)) << typed.text;
    } else {
      ++readOtherwise;
    }
  }
  // Some of them are read otherwise, so that the search beyond the nearest text is tried.
  EXPECT_GT(readOtherwise, 0);
}

// The question's own reading: all of the text one number, within the line editor's limit.
TEST_F(TypedNumberTest, ReadAsTypedTakesWholeNumbersOnly) {
  EXPECT_EQ(ReadAsTyped("1.5E3"), 1500);
  EXPECT_EQ(ReadAsTyped("1D3"), 1000);
  EXPECT_EQ(ReadAsTyped(" 2 "), 2);
  EXPECT_EQ(ReadAsTyped("12abc"), std::nullopt);
  EXPECT_EQ(ReadAsTyped("."), std::nullopt);
  EXPECT_EQ(ReadAsTyped(std::string(255, '1').substr(0, 254) + "."), 1.1111111111111111e253);
  EXPECT_EQ(ReadAsTyped(std::string(256, '1')), std::nullopt);
}

}  // namespace
}  // namespace geoshift
