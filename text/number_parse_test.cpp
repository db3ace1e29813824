#include "text/number_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core/float_status.h"
#include "core/run_state.h"

namespace geoshift {
namespace {

uint64_t Bits(long double value) { return std::bit_cast<uint64_t>(static_cast<double>(value)); }

std::string Hex(uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIX64, bits);
  return text;
}

const char* TypeName(NumberTypeMask type) {
  switch (type) {
    case kAnyNumberType:
      return "any";
    case kInt16Number:
      return "Int16";
    case kInt32Number:
      return "Int32";
    case kSingleNumber:
      return "Single";
    case kDoubleNumber:
      return "Double";
    case kByteNumber:
      return "Byte";
  }
  return "?";
}

struct ConversionCase {
  const char* text;
  NumberTypeMask type;
  uint64_t doubleBits;  // the delivered value widened to double
};

class NumberConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheRunState() = RunState{};
    SetWorkingFloatMode();
  }

  static void ExpectCases(std::initializer_list<ConversionCase> cases, NumberTypeMask request) {
    for (const ConversionCase& c : cases) {
      const ParsedNumber n = TextToNumber(c.text, request);
      EXPECT_EQ(TypeName(n.type), std::string(TypeName(c.type))) << "text \"" << c.text << '"';
      EXPECT_EQ(Hex(Bits(n.value)), Hex(c.doubleBits)) << "text \"" << c.text << '"';
    }
  }
};

// The choice of type and the exact bits, for the kinds of field a map file holds.
TEST_F(NumberConversionTest, TextToNumberChoosesTheTypeAndTheBits) {
  ExpectCases(
      {
          {"35.6895", kSingleNumber, 0x4041D84180000000},
          {"139.765432", kDoubleNumber, 0x4061787E6B3FE9FB},
          {"86.3739694", kDoubleNumber, 0x405597EF1D59AD1B},  // one ulp above the nearest
          {"0.1", kSingleNumber, std::bit_cast<uint64_t>(double{0.1f})},
          {"123.45", kSingleNumber, std::bit_cast<uint64_t>(double{123.45f})},
          {"100.0", kInt16Number, std::bit_cast<uint64_t>(100.0)},
          {"100", kInt16Number, std::bit_cast<uint64_t>(100.0)},
          {"1234567.5", kDoubleNumber, std::bit_cast<uint64_t>(1234567.5)},
          {"12345678", kInt32Number, std::bit_cast<uint64_t>(12345678.0)},
          {"2147483648", kDoubleNumber, std::bit_cast<uint64_t>(2147483648.0)},
          {"-2147483648", kInt32Number, std::bit_cast<uint64_t>(-2147483648.0)},
          {"1E3", kSingleNumber, std::bit_cast<uint64_t>(1000.0)},
          {"1D3", kDoubleNumber, std::bit_cast<uint64_t>(1000.0)},
          {"12 34", kInt16Number, std::bit_cast<uint64_t>(12.0)},
          {"-0", kInt16Number, 0},  // never a negative zero
          {"-0.0e5", kSingleNumber, 0},
          {"abc", kInt16Number, 0},
          {"", kInt16Number, 0},
          {"   ", kInt16Number, 0},
          {"-", kInt16Number, 0},
          {"- 5", kInt16Number, 0},  // the sign must touch the number
          {".", kInt16Number, 0},
          {".5", kSingleNumber, std::bit_cast<uint64_t>(0.5)},
          {"-.5", kSingleNumber, std::bit_cast<uint64_t>(-0.5)},
          {"  +7x", kInt16Number, std::bit_cast<uint64_t>(7.0)},
          {"35.1", kSingleNumber, 0x40418CCCC0000000},  // 35.099998474121094
          {"35.123456", kDoubleNumber, std::bit_cast<uint64_t>(35.123456)},
          {"35.100000", kDoubleNumber, std::bit_cast<uint64_t>(35.1)},
          {"-32768", kInt16Number, std::bit_cast<uint64_t>(-32768.0)},
          {"32768", kInt32Number, std::bit_cast<uint64_t>(32768.0)},
          {"-32769", kInt32Number, std::bit_cast<uint64_t>(-32769.0)},
          {"1.5E", kSingleNumber, std::bit_cast<uint64_t>(1.5)},
          {"1.5D-1", kDoubleNumber, 0x3FC3333333333333},
          {"1.5&", kDoubleNumber, std::bit_cast<uint64_t>(1.5)},
          {"12&", kInt32Number, std::bit_cast<uint64_t>(12.0)},
          {"70000%", kInt32Number, std::bit_cast<uint64_t>(70000.0)},
          {"2.5%", kSingleNumber, std::bit_cast<uint64_t>(2.5)},
          {"2.5%#", kDoubleNumber, std::bit_cast<uint64_t>(2.5)},
          {"7%", kInt16Number, std::bit_cast<uint64_t>(7.0)},
          {"3#", kDoubleNumber, std::bit_cast<uint64_t>(3.0)},
          {"4!", kSingleNumber, std::bit_cast<uint64_t>(4.0)},
          {"&H1F", kDoubleNumber, std::bit_cast<uint64_t>(31.0)},
          {"&hff", kDoubleNumber, std::bit_cast<uint64_t>(255.0)},
          {"&O17", kDoubleNumber, std::bit_cast<uint64_t>(15.0)},
          {"&O19", kDoubleNumber, std::bit_cast<uint64_t>(1.0)},  // 9 is no octal digit
          {"&H", kInt16Number, 0},
          {"&X5", kInt16Number, 0},
          {"1E-511", kSingleNumber, 0},
          {"9E-320", kSingleNumber, 0},
          {"9D-320", kDoubleNumber, 0x0000000000004728},         // subnormal, no failure
          {"1 E5", kInt16Number, std::bit_cast<uint64_t>(1.0)},  // the copy ends at the blank
      },
      kAnyNumberType);
}

// Digits past the 28th are dropped, not rounded: the value is that of the first 28 digits
// times 10^2, and a trailing 9 changes nothing.
TEST_F(NumberConversionTest, DigitsBeyondTheTwentyEighthAreDropped) {
  const ParsedNumber a = TextToNumber("123456789012345678901234567899");
  const ParsedNumber b = TextToNumber("123456789012345678901234567800");
  const ParsedNumber c = TextToNumber("1234567890123456789012345678D2");
  EXPECT_EQ(a.type, kDoubleNumber);
  EXPECT_EQ(Hex(Bits(a.value)), Hex(Bits(b.value)));
  EXPECT_EQ(Hex(Bits(a.value)), Hex(Bits(c.value)));
  const ParsedNumber fraction = TextToNumber("1.23456789012345678901234567899");
  EXPECT_EQ(Hex(Bits(fraction.value)),
            Hex(Bits(TextToNumber("1.234567890123456789012345678").value)));
}

TEST_F(NumberConversionTest, TheDoubleRequestKeepsTheStepsButNeverNarrows) {
  ExpectCases(
      {
          {"35.6895", kDoubleNumber, 0x4041D84189374BC7},  // the nearest double
          {"3.9254", kDoubleNumber, 0x400F67381D7DBF49},   // one ulp above the nearest
          {"35.1", kDoubleNumber, std::bit_cast<uint64_t>(35.1)},
          {"100", kDoubleNumber, std::bit_cast<uint64_t>(100.0)},
          {"1E3", kDoubleNumber, std::bit_cast<uint64_t>(1000.0)},
          {"7%", kDoubleNumber, std::bit_cast<uint64_t>(7.0)},
          {"&H10", kDoubleNumber, std::bit_cast<uint64_t>(16.0)},
          {"abc", kInt16Number, 0},
      },
      kDoubleNumber);
}

// Exponent sums of 512 and more (or -512 and less) are refused by the scan; a value past the
// double range is refused when it is delivered. TextToNumber turns both into error 6.
TEST_F(NumberConversionTest, OutOfRangeNumbersRaiseErrorSixAtItsLocation) {
  for (const char* text :
       {"1E600", "1E512", "1E-512", "0.1E-511", "1E511", "1D309", "1.8D308", "3.5E38"}) {
    try {
      TextToNumber(text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const UnhandledRunError& e) {
      EXPECT_EQ(e.error, 6) << text;
      EXPECT_EQ(e.location, 0x9F01) << text;
    }
  }
  EXPECT_NO_THROW(TextToNumber("1E-511"));
  EXPECT_NO_THROW(TextToNumber("1.7D308"));
  EXPECT_EQ(TextToNumber("3.4E38").type, kSingleNumber);  // 3.5E38 above is past single
  EXPECT_NO_THROW(TextToNumber("0E600"));                 // zero whatever its exponent
}

TEST_F(NumberConversionTest, RadixNumbersPastTheDoubleRangeAreOutOfRange) {
  const std::string huge = "&H" + std::string(260, 'F');
  EXPECT_THROW(TextToNumber(huge), UnhandledRunError);
  EXPECT_EQ(TextToNumber("&H" + std::string(250, 'F')).type, kDoubleNumber);
}

TEST_F(NumberConversionTest, LongTextsConvertLikeShortOnes) {
  const std::string longText = "12.5" + std::string(600, '0') + " tail";
  const ParsedNumber n = TextToNumber(longText);
  EXPECT_EQ(n.type, kDoubleNumber);
  EXPECT_EQ(static_cast<double>(n.value), 12.5);
}

struct ParseCase {
  const char* text;
  NumberTypeMask request;
  bool ok;
  NumberTypeMask type;
  double value;
  int consumed;  // bytes the position moves on success
};

// ParseNumber as the console questions call it: the requested type, blanks inside the
// number, the position after it.
TEST_F(NumberConversionTest, ParseNumberByRequest) {
  const ParseCase cases[] = {
      {"12abc", kDoubleNumber, true, kDoubleNumber, 12, 2},
      {".", kDoubleNumber, true, kDoubleNumber, 0, 1},
      {"abc", kDoubleNumber, false, kAnyNumberType, 0, 0},
      {"-", kDoubleNumber, false, kAnyNumberType, 0, 0},
      {"1 2 ,", kInt16Number, true, kInt16Number, 12, 4},  // blanks are skipped in a number
      {"2.5", kInt16Number, true, kInt16Number, 2, 3},     // ties to even
      {"3.5", kInt16Number, true, kInt16Number, 4, 3},
      {"-2.5", kInt32Number, true, kInt32Number, -2, 4},
      {"32767.5", kInt16Number, false, kAnyNumberType, 0, 0},
      {"-32768.5", kInt16Number, true, kInt16Number, -32768, 8},
      {"2147483647.4", kInt32Number, true, kInt32Number, 2147483647, 12},
      {"2147483647.5", kInt32Number, false, kAnyNumberType, 0, 0},
      {"255.4", kByteNumber, true, kByteNumber, 255, 5},
      {"255.5", kByteNumber, false, kAnyNumberType, 0, 0},
      {"-0.4", kByteNumber, true, kByteNumber, 0, 4},
      {"-1", kByteNumber, false, kAnyNumberType, 0, 0},
      {"0.1", kSingleNumber, true, kSingleNumber, 0.1f, 3},
      {"1E39", kSingleNumber, false, kAnyNumberType, 0, 0},
      {"12%!", kAnyNumberType, true, kInt16Number, 12, 3},
      {"1.5%!x", kAnyNumberType, true, kSingleNumber, 1.5, 5},
      {"1 E2", kAnyNumberType, true, kInt16Number, 1, 2},  // a letter after a blank is no exponent
      {"1E 2", kAnyNumberType, true, kSingleNumber, 100, 4},
  };
  for (const ParseCase& c : cases) {
    const char* position = c.text;
    ParsedNumber n;
    const bool ok = ParseNumber(position, c.request, n);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (!ok || !c.ok) {
      EXPECT_EQ(position, c.text) << c.text << ": the position moves only on success";
      continue;
    }
    EXPECT_EQ(TypeName(n.type), std::string(TypeName(c.type))) << c.text;
    EXPECT_EQ(static_cast<double>(n.value), c.value) << c.text;
    EXPECT_EQ(position - c.text, c.consumed) << c.text;
  }
}

// A failed conversion must leave no overflow flag behind for the next floating-point check.
TEST_F(NumberConversionTest, FailedDeliveriesLeaveNoFloatFlags) {
  const char* position = "1D309";
  ParsedNumber n;
  EXPECT_FALSE(ParseNumber(position, kDoubleNumber, n));
  position = "1E39";
  EXPECT_FALSE(ParseNumber(position, kSingleNumber, n));
  EXPECT_NO_THROW(CheckFloatStatus());
}

// Seeded: decimals of 8 to 15 significant digits, as coordinates are written, are never more
// than one unit in the last place from the correctly rounded double.
TEST_F(NumberConversionTest, DoubleRequestIsWithinOneUlpOfCorrectRounding) {
  std::mt19937_64 random(20240611);
  int offByOne = 0;
  constexpr int kCount = 20000;
  for (int i = 0; i < kCount; ++i) {
    const int digits = 8 + static_cast<int>(random() % 8);
    const int intDigits = 1 + static_cast<int>(random() % 4);
    std::string text = (random() & 1) ? "-" : "";
    text += static_cast<char>('1' + random() % 9);
    for (int j = 1; j < digits; ++j) {
      if (j == intDigits) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    const char* position = text.c_str();
    ParsedNumber n;
    ASSERT_TRUE(ParseNumber(position, kDoubleNumber, n)) << text;
    const double ours = static_cast<double>(n.value);
    const double nearest = std::strtod(text.c_str(), nullptr);
    const int64_t apart = std::bit_cast<int64_t>(ours) - std::bit_cast<int64_t>(nearest);
    ASSERT_LE(std::llabs(apart), 1) << text << ": " << Hex(std::bit_cast<uint64_t>(ours)) << " vs "
                                    << Hex(std::bit_cast<uint64_t>(nearest));
    offByOne += apart != 0;
  }
  // Some do come out one unit away (about one in a thousand); all of them would mean a
  // scaling that is no longer the rounded 80-bit one.
  EXPECT_LT(offByOne, kCount / 20);
}

// A plain decimal as map files and their neighbours write them: 1 to 19 digits, 0 to 19
// of them decimals, a sign or none, leading zeros or "0.000...", and the end of the view,
// a blank, or a blank and more text after it.
std::string RandomPlainDecimal(std::mt19937_64& random) {
  const char* signs[] = {"", "", "-", "+"};
  std::string text = signs[random() % 4];
  const int digits = 1 + static_cast<int>(random() % 19);
  const int decimals = static_cast<int>(random() % 20) % (digits + 1);
  const int integerDigits = digits - decimals;
  const int leadingZeros = random() % 4 == 0 ? static_cast<int>(random() % 4) : 0;
  text.append(static_cast<size_t>(leadingZeros), '0');
  for (int j = 0; j < integerDigits; ++j) text += static_cast<char>('0' + random() % 10);
  if (decimals > 0 || random() % 8 == 0) text += '.';
  const int fractionZeros = decimals > 0 && random() % 4 == 0
                                ? 1 + static_cast<int>(random() % static_cast<unsigned>(decimals))
                                : 0;
  for (int j = 0; j < decimals; ++j) {
    text += j < fractionZeros ? '0' : static_cast<char>('0' + random() % 10);
  }
  const char* endings[] = {"", " ", " 41.169114", "  x"};
  text += endings[random() % 4];
  return text;
}

// Seeded: the Double request of TextToNumber on a view cut from a longer text gives, bit
// for bit, what ParseNumber gives on a zero-terminated copy of the view up to its blank.
TEST_F(NumberConversionTest, DoubleRequestMatchesParseNumberOnACopy) {
  std::mt19937_64 random(20261218);
  for (int i = 0; i < 300000; ++i) {
    const std::string text = RandomPlainDecimal(random);
    const std::string buffer = text + "0123456789";  // more digits behind the view
    const ParsedNumber fast =
        TextToNumber(std::string_view(buffer.data(), text.size()), kDoubleNumber);
    const std::string copy = text.substr(0, text.find(' '));
    const char* position = copy.c_str();
    ParsedNumber general;
    ASSERT_TRUE(ParseNumber(position, kDoubleNumber, general)) << text;
    ASSERT_EQ(TypeName(fast.type), std::string(TypeName(kDoubleNumber))) << text;
    ASSERT_EQ(Hex(Bits(fast.value)), Hex(Bits(general.value))) << '"' << text << '"';
    ASSERT_EQ(static_cast<long double>(static_cast<double>(fast.value)), fast.value) << text;
  }
  EXPECT_NO_THROW(CheckFloatStatus());
}

TEST(OneNumber, HoldsOneNumberAndOnlyBlanksAfterIt) {
  struct Case {
    std::string_view text;
    bool holds;
  };
  const Case cases[] = {
      {"1", true},           {"  139.5 ", true},  {"-35.25", true},
      {"+.5", true},         {"5.", true},        {"-.5   ", true},
      {"1.5E", true},  // an exponent letter without digits: exponent 0
      {"1.5D-1", true},      {"1e3", true},       {"12&", true},
      {"70000%", true},      {"2.5%!", true},  // not whole: the suffix after % is read too
      {"3#", true},          {"4!", true},        {"&H1F", true},
      {"&o17 ", true},       {"", false},         {"   ", false},
      {"abc", false},        {"-", false},        {".", false},
      {"-.", false},         {".E5", false},      {"12abc", false},
      {"139.5,35.3", false}, {"2 3", false},      {"1.2.3", false},
      {"7%!", false},  // whole: % ends the number
      {"&H", false},         {"&X5", false},      {"&H1G", false},
      {"1E600", false},  // out of range: its conversion raises error 6 first
      {"1\t", false},        {"\x82\x4f", false},  // a full-width digit is no digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoldsOneNumber(c.text), c.holds) << '"' << c.text << '"';
    EXPECT_EQ(HoldsOneNumberInGeneral(c.text), c.holds) << '"' << c.text << '"';
  }
}

// The fast path, where it answers, gives the general steps' answer; it answers for the
// plain fields and declines the rest.
TEST(OneNumber, PlainNumberShapeAgreesWithTheGeneralSteps) {
  std::mt19937 random(13);
  const char alphabet[] = "0123456789 .-+eEdD%!#&Hx,";
  int answered = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const size_t length = random() % 12;
    for (size_t j = 0; j < length; ++j) text += alphabet[random() % (sizeof alphabet - 1)];
    if (HasPlainNumberShape(text)) {
      ++answered;
      ASSERT_TRUE(HoldsOneNumberInGeneral(text)) << '"' << text << '"';
    }
  }
  EXPECT_GT(answered, 1000);
  EXPECT_TRUE(HasPlainNumberShape(" 139.7671234 "));
  EXPECT_FALSE(HasPlainNumberShape("1e3"));
  EXPECT_FALSE(HasPlainNumberShape("-"));
  EXPECT_FALSE(HasPlainNumberShape("2 3"));
}

// TextToNumber's fast path held to its general steps: wherever TryCoordinateDouble takes a
// text, the general steps deliver a Double of the same bits; it takes every coordinate of
// the usual shapes, and declines what is not of its shape. The texts are views cut from
// longer buffers, so a read past the view's end would take the bytes behind it.
class TryCoordinateDoubleTest : public NumberConversionTest {
 protected:
  // Whether the fast path took the view, after checking its value against the general way.
  static bool TakenAsInGeneral(std::string_view view) {
    double value = -1;
    if (!TryCoordinateDouble(view, value)) return false;
    const ParsedNumber general = TextToNumberInGeneral(view, kDoubleNumber);
    EXPECT_EQ(TypeName(general.type), std::string(TypeName(kDoubleNumber))) << view;
    EXPECT_EQ(Hex(Bits(value)), Hex(Bits(general.value))) << '"' << view << '"';
    return true;
  }
  // Whether the one-number read's fast path took the view, after checking that the read
  // gives what its general steps give: the general value and the general judgement.
  static bool OneNumberAsInGeneral(std::string_view view) {
    double value = -1;
    const bool taken = TryPlainCoordinate(view, value);
    // The value's bits, or the error its conversion raises.
    auto outcome = [](auto read) {
      try {
        return Hex(Bits(read()));
      } catch (const UnhandledRunError& e) {
        return "error " + std::to_string(e.error);
      }
    };
    bool holds = false;
    const std::string number = outcome([&] {
      const OneNumber one = TextToOneNumber(view);
      holds = one.holds;
      return one.value;
    });
    const std::string general =
        outcome([&] { return TextToNumberInGeneral(view, kDoubleNumber).value; });
    EXPECT_EQ(number, general) << '"' << view << '"';
    if (number.starts_with("error")) return taken;
    EXPECT_EQ(holds, HoldsOneNumberInGeneral(view)) << '"' << view << '"';
    if (taken) {
      EXPECT_TRUE(holds) << '"' << view << '"';
      EXPECT_EQ(Hex(Bits(value)), general) << '"' << view << '"';
    }
    return taken;
  }
  // The text as a view at the start of a buffer with digits behind it.
  static bool TakenAsInGeneralWithDigitsBehind(const std::string& text) {
    const std::string buffer = text + "98765432109876543210";
    return TakenAsInGeneral(std::string_view(buffer.data(), text.size()));
  }
};

std::string RandomNumberBytes(std::mt19937& random) {
  const char alphabet[] = "0000123456789123456789..-+eDx ";
  std::string text;
  const int length = static_cast<int>(random() % 26);
  for (int j = 0; j < length; ++j) text += alphabet[random() % (sizeof alphabet - 1)];
  return text;
}

std::string RandomCoordinateText(std::mt19937& random) {
  const char* signs[] = {"", "", "-", "+"};
  std::string text = signs[random() % 4];
  const int integerDigits = static_cast<int>(random() % 10);
  const int fractionDigits = static_cast<int>(random() % 10);
  for (int j = 0; j < integerDigits; ++j) text += static_cast<char>('0' + random() % 10);
  if (fractionDigits > 0 || random() % 4 == 0) text += '.';
  for (int j = 0; j < fractionDigits; ++j) text += static_cast<char>('0' + random() % 10);
  // The field the cutter cuts off keeps its blank; the last field of a line has none.
  if (random() % 2 == 0) text += random() % 2 == 0 ? " 41.169114" : " ";
  return text;
}

TEST_F(TryCoordinateDoubleTest, SeededTextsAgreeWithTheGeneralSteps) {
  std::mt19937 random(13);
  int taken = 0;
  int plainTaken = 0;
  for (int i = 0; i < 400000; ++i) {
    const std::string text = i % 2 == 0 ? RandomNumberBytes(random) : RandomCoordinateText(random);
    if (TakenAsInGeneralWithDigitsBehind(text)) ++taken;
    const std::string buffer = text + "98765432109876543210";
    if (OneNumberAsInGeneral(std::string_view(buffer.data(), text.size()))) ++plainTaken;
    if (HasFailure()) FAIL() << "at '" << text << "'";
  }
  EXPECT_GT(taken, 100000);
  EXPECT_GT(plainTaken, 50000);
  EXPECT_NO_THROW(CheckFloatStatus());
}

// Every byte put anywhere into a coordinate: a blank ends the number, any other byte that
// is no digit leaves the text to the general way, whatever its place in the eight-byte
// words; digits make a run too long or keep the shape.
TEST_F(TryCoordinateDoubleTest, EveryByteAnywhereEndsTheDigitsOrDeclines) {
  for (const std::string coordinate : {"132.01056", "12345678.1234567", "-7.25"}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t place = 0; place <= coordinate.size(); ++place) {
        std::string text = coordinate;
        text.insert(place, 1, static_cast<char>(byte));
        const bool taken = TakenAsInGeneralWithDigitsBehind(text);
        const bool isSigned = coordinate[0] == '-';
        const bool endsTheNumber = byte == ' ' && place > 0 && !(place == 1 && isSigned);
        const bool signs = place == 0 && !isSigned && (byte == '-' || byte == '+');
        const bool digit = byte >= '0' && byte <= '9';
        if (!digit) {
          ASSERT_EQ(taken, endsTheNumber || signs)
              << "byte " << byte << " at " << place << " of " << coordinate;
        }
      }
    }
  }
}

TEST_F(TryCoordinateDoubleTest, TakesCoordinatesAndDeclinesTheRest) {
  const struct {
    const char* text;
    bool taken;
    double value;
  } cases[] = {
      {"132.010565 ", true, 132.010565},
      {"41.169114", true, 41.169114},
      {"-0.5", true, -0.5},
      {"+.25", true, 0.25},
      {"12345678.12345678", true, 12345678.12345678},
      {"00000007", true, 7},
      {"7.", true, 7},
      {"-0.0", true, 0},
      {"0.00000001", true, 1e-8},
      {"1 2", true, 1},
      {"123456789", false, 0},    // nine integer digits
      {"1.123456789", false, 0},  // nine fraction digits
      {"0.00000000000000000000001234567890123456789", false, 0},
      {"12345678901234567890", false, 0},
      {".", false, 0},
      {"-.", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"- 1", false, 0},
      {"", false, 0},
      {" 1", false, 0},
      {"1e5", false, 0},
      {"1e5 2", false, 0},
      {"1.5D", false, 0},
      {"1.2.3", false, 0},
      {"12,5", false, 0},
      {"7%", false, 0},
      {"7#", false, 0},
      {"&H10", false, 0},
      {"1.5\r", false, 0},
      {"1.5x", false, 0},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    double value = -1;
    EXPECT_EQ(TryCoordinateDouble(text, value), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(Hex(Bits(value)), Hex(Bits(c.value))) << c.text;
    }
    EXPECT_EQ(TakenAsInGeneralWithDigitsBehind(text), c.taken) << c.text;
  }
}

}  // namespace
}  // namespace geoshift
