#include "numeric/decimal_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "numeric/powers_of_ten.h"

namespace geoshift {
namespace {

std::string Hex80(const Extended80& x) {
  char text[48];
  std::snprintf(text, sizeof text, "%s0x%04X:0x%016" PRIX64, x.negative ? "-" : "",
                x.biasedExponent, x.significand);
  return text;
}

struct ScaledCase {
  const char* text;
  uint16_t exponent;
  uint64_t significand;
};

// The 80-bit results of the scaling, including the products whose cut-off bits decide the
// rounding to double.
TEST(ScanDecimal, ScalesByTheTabledPowersBitForBit) {
  const ScaledCase cases[] = {
      {"35.6895", 0x4004, 0x8EC20C49BA5E3541},
      {"139.765432", 0x4006, 0x8BC3F359FF4FD6DA},
      {"86.3739694", 0x4005, 0xACBF78EACD68D402},
      {"3.9254", 0x4000, 0xFB39C0EBEDFA4401},
      {"356895", 0x4011, 0xAE43E00000000000},  // normalised, not scaled
      {"100.0", 0x4005, 0xC800000000000000},   // 1000 * small[1] is exactly 100
      {"1e5", 0x400F, 0xC350000000000000},
      {"-0", 0, 0},  // +0 whatever the sign and the exponent
      {"-0E9999", 0, 0},
  };
  for (const ScaledCase& c : cases) {
    const char* position = c.text;
    ScannedDecimal scan;
    ASSERT_EQ(ScanDecimal(position, scan), ScanStatus::kOk) << c.text;
    EXPECT_EQ(Hex80(scan.value), Hex80(Extended80{c.significand, c.exponent, false})) << c.text;
  }
}

struct StatusCase {
  const char* text;
  ScanStatus status;
  PrecisionClass precision;
};

// The precision class, and the exponent sums at both sides of the limits.
TEST(ScanDecimal, ClassesAndExponentLimits) {
  const StatusCase cases[] = {
      {"1234567", ScanStatus::kOk, PrecisionClass::kShort},
      {"1234567.8", ScanStatus::kOk, PrecisionClass::kLong},
      {"0.000012345", ScanStatus::kOk, PrecisionClass::kShort},  // leading zeros do not count
      {"1.5e", ScanStatus::kOk, PrecisionClass::kExponentE},
      {"1.5D-1", ScanStatus::kOk, PrecisionClass::kExponentD},
      {"1E511", ScanStatus::kOk, PrecisionClass::kExponentE},
      {"1E-511", ScanStatus::kOk, PrecisionClass::kExponentE},
      {"0.001E-508", ScanStatus::kOk, PrecisionClass::kExponentE},  // T = -3 - 508 = -511
      {"10E511", ScanStatus::kOk, PrecisionClass::kExponentE},      // M = 10, T = 511
      {"1E512", ScanStatus::kOverflow, PrecisionClass::kShort},
      {"0.1E513", ScanStatus::kOverflow, PrecisionClass::kShort},  // T = -1 + 513
      {"0.01E-510", ScanStatus::kUnderflow, PrecisionClass::kShort},
      {"1E-512", ScanStatus::kUnderflow, PrecisionClass::kShort},
      {"0.1E-511", ScanStatus::kUnderflow, PrecisionClass::kShort},
      {"-", ScanStatus::kNoNumber, PrecisionClass::kShort},
      {"E5", ScanStatus::kNoNumber, PrecisionClass::kShort},
      {"", ScanStatus::kNoNumber, PrecisionClass::kShort},
  };
  for (const StatusCase& c : cases) {
    const char* position = c.text;
    ScannedDecimal scan;
    const ScanStatus status = ScanDecimal(position, scan);
    EXPECT_EQ(static_cast<int>(status), static_cast<int>(c.status)) << c.text;
    if (status == ScanStatus::kOk && c.status == ScanStatus::kOk) {
      EXPECT_EQ(static_cast<int>(scan.precision), static_cast<int>(c.precision)) << c.text;
    }
  }
}

TEST(ScanDecimal, PositionStopsAtTheByteThatEndedTheNumber) {
  const struct {
    const char* text;
    int stop;
  } cases[] = {{"12.5x", 4}, {"1 2 x", 4}, {"1E+05,", 5}, {"-.5e", 4}, {"7%", 1}, {"0 ", 2}};
  for (const auto& c : cases) {
    const char* position = c.text;
    ScannedDecimal scan;
    ASSERT_EQ(ScanDecimal(position, scan), ScanStatus::kOk) << c.text;
    EXPECT_EQ(position - c.text, c.stop) << c.text;
  }
}

// Random texts of the bytes a number is made of: wherever the plain scan takes a text, it
// must deliver what the full scan delivers for the text up to its first blank, bit for
// bit, and plenty of texts must be taken.
TEST(ScanPlainDecimal, DeliversWhatTheFullScanDelivers) {
  std::mt19937 random(11);
  const char alphabet[] = "0000123456789..-+eDx ";
  int taken = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 26);
    for (int j = 0; j < length; ++j) text += alphabet[random() % (sizeof alphabet - 1)];
    ScannedDecimal plain;
    if (!ScanPlainDecimal(text.data(), text.data() + text.size(), plain)) continue;
    ++taken;
    const std::string number = text.substr(0, text.find(' '));
    const char* position = number.c_str();
    ScannedDecimal full;
    ASSERT_EQ(ScanDecimal(position, full), ScanStatus::kOk) << text;
    ASSERT_EQ(position, number.c_str() + number.size()) << text;
    ASSERT_EQ(Hex80(plain.value), Hex80(full.value)) << text;
    ASSERT_EQ(static_cast<int>(plain.precision), static_cast<int>(full.precision)) << text;
  }
  EXPECT_GT(taken, 10000);
}

TEST(ScanPlainDecimal, TakesPlainDecimalsAndLeavesTheRest) {
  const struct {
    const char* text;
    bool taken;
  } cases[] = {
      {"139.765432", true},
      {"-35.5", true},
      {"+.5", true},
      {".", true},
      {"000", true},
      {"1234567890123456789", true},
      {"0.00000000000000000000001234567890123456789", true},
      {"12345678901234567890", false},  // 20 significant digits
      {"1e5", false},
      {"1.5D", false},
      {"7%", false},
      {"1.2.3", false},
      {"1 2", true},
      {"1e5 2", false},
      {"-", false},
      {"- 1", false},
      {"", false},
      {"&H10", false},
  };
  for (const auto& c : cases) {
    ScannedDecimal scan;
    const std::string text = c.text;
    EXPECT_EQ(ScanPlainDecimal(text.data(), text.data() + text.size(), scan), c.taken) << c.text;
  }
}

// Bytes that a number is made of, and a few that end one.
std::string RandomNumberText(std::mt19937& random) {
  const char alphabet[] = "0000123456789123456789..-+eDx ";
  std::string text;
  const int length = static_cast<int>(random() % 26);
  for (int j = 0; j < length; ++j) text += alphabet[random() % (sizeof alphabet - 1)];
  return text;
}

// The view ends inside a longer text of digits: a scan that read past its end would take
// them as more digits of the number.
std::string WithDigitsBehind(const std::string& text) { return text + "98765432109876543210"; }

// Wherever the plain scan takes a view cut from a longer text, it delivers what the full
// scan delivers for a copy of the view up to its first blank.
TEST(ScanPlainDecimal, ReadsNothingPastTheView) {
  std::mt19937 random(12);
  int taken = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::string text = RandomNumberText(random);
    const std::string buffer = WithDigitsBehind(text);
    ScannedDecimal plain;
    if (!ScanPlainDecimal(buffer.data(), buffer.data() + text.size(), plain)) continue;
    ++taken;
    const std::string number = text.substr(0, text.find(' '));
    const char* position = number.c_str();
    ScannedDecimal full;
    ASSERT_EQ(ScanDecimal(position, full), ScanStatus::kOk) << text;
    ASSERT_EQ(Hex80(plain.value), Hex80(full.value)) << text;
    ASSERT_EQ(static_cast<int>(plain.precision), static_cast<int>(full.precision)) << text;
  }
  EXPECT_GT(taken, 10000);
}

std::string HexDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIX64, bits);
  return text;
}

// The value ScanPlainDecimal gives, rounded to double by the x87's store: the way the
// general path delivers a Double.
double PlainDoubleByX87(const char* begin, const char* end, bool& taken) {
  ScannedDecimal plain;
  taken = ScanPlainDecimal(begin, end, plain);
  return taken ? static_cast<double>(ToLongDouble(plain.value)) : 0;
}

// Random texts, and random coordinates of up to eight digits either side of the point, cut
// from longer texts: wherever the coordinate scan takes a view, the plain scan takes it too
// and its value rounds by the x87 to the same double, bit for bit.
TEST(ScanCoordinateDouble, DeliversThePlainScansValueRoundedByTheX87) {
  std::mt19937 random(13);
  int taken = 0;
  for (int i = 0; i < 400000; ++i) {
    std::string text;
    if (i % 2 == 0) {
      text = RandomNumberText(random);
    } else {
      const char* signs[] = {"", "", "-", "+"};
      text = signs[random() % 4];
      const int integerDigits = static_cast<int>(random() % 10);
      const int fractionDigits = static_cast<int>(random() % 10);
      for (int j = 0; j < integerDigits; ++j) text += static_cast<char>('0' + random() % 10);
      if (fractionDigits > 0 || random() % 4 == 0) text += '.';
      for (int j = 0; j < fractionDigits; ++j) text += static_cast<char>('0' + random() % 10);
      if (random() % 2 == 0) text += random() % 2 == 0 ? " 41.169114" : " ";
    }
    const std::string buffer = WithDigitsBehind(text);
    const char* end = buffer.data() + text.size();
    double value = -1;
    if (!ScanCoordinateDouble(buffer.data(), end, value)) continue;
    ++taken;
    bool plainTaken = false;
    const double expected = PlainDoubleByX87(buffer.data(), end, plainTaken);
    ASSERT_TRUE(plainTaken) << text;
    ASSERT_EQ(HexDouble(value), HexDouble(expected)) << text;
  }
  EXPECT_GT(taken, 100000);
}

// Every byte put anywhere into a coordinate: one that is no digit ends the digits (a blank
// ends the number, anything else leaves the text to the general path), exactly where the
// plain scan ends them, whatever its place in the eight-byte words.
TEST(ScanCoordinateDouble, EveryByteThatIsNoDigitEndsTheDigits) {
  for (const std::string coordinate : {"132.01056", "12345678.1234567", "-7.25"}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t place = 0; place <= coordinate.size(); ++place) {
        std::string text = coordinate;
        text.insert(place, 1, static_cast<char>(byte));
        const std::string buffer = WithDigitsBehind(text);
        const char* end = buffer.data() + text.size();
        double value = -1;
        const bool taken = ScanCoordinateDouble(buffer.data(), end, value);
        bool plainTaken = false;
        const double expected = PlainDoubleByX87(buffer.data(), end, plainTaken);
        if (byte < '0' || byte > '9') {
          ASSERT_EQ(taken, plainTaken)
              << "byte " << byte << " at " << place << " of " << coordinate;
        }
        if (taken) {
          ASSERT_TRUE(plainTaken) << text;
          ASSERT_EQ(HexDouble(value), HexDouble(expected)) << "byte " << byte << " at " << place;
        }
      }
    }
  }
}

TEST(ScanCoordinateDouble, TakesCoordinatesAndLeavesTheRest) {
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
      {"123456789", false, 0},    // nine integer digits
      {"1.123456789", false, 0},  // nine fraction digits
      {".", false, 0},
      {"-.", false, 0},
      {"+", false, 0},
      {"", false, 0},
      {" 1", false, 0},
      {"1e5", false, 0},
      {"1.2.3", false, 0},
      {"12,5", false, 0},
      {"7%", false, 0},
      {"&H10", false, 0},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    double value = -1;
    EXPECT_EQ(ScanCoordinateDouble(text.data(), text.data() + text.size(), value), c.taken)
        << c.text;
    if (c.taken) {
      EXPECT_EQ(HexDouble(value), HexDouble(c.value)) << c.text;
    }
  }
}

// A view at the start of a buffer of exactly kCoordinateReadAhead bytes (or of the view's
// length, when longer), the bytes past the view filled from the tail: whatever lies there,
// the read-ahead scan must take and deliver what the bounded scan does, and read nothing
// past the buffer (the sanitizer build would see it).
struct ReadAheadBuffer {
  explicit ReadAheadBuffer(const std::string& view, const std::string& tail)
      : size(std::max(view.size(), static_cast<size_t>(kCoordinateReadAhead))),
        bytes(new char[size]),
        end(bytes.get() + view.size()) {
    std::memcpy(bytes.get(), view.data(), view.size());
    for (size_t i = view.size(); i < size; ++i)
      bytes[i] = tail.empty() ? '\0' : tail[(i - view.size()) % tail.size()];
  }
  size_t size;
  std::unique_ptr<char[]> bytes;
  const char* end;
};

void ExpectSameAsBoundedScan(const std::string& view, const std::string& tail) {
  const ReadAheadBuffer buffer(view, tail);
  double ahead = -1;
  double bounded = -1;
  const bool aheadTaken = ScanCoordinateDoubleAhead(buffer.bytes.get(), buffer.end, ahead);
  const bool boundedTaken = ScanCoordinateDouble(buffer.bytes.get(), buffer.end, bounded);
  ASSERT_EQ(aheadTaken, boundedTaken) << "'" << view << "' then '" << tail << "'";
  if (aheadTaken) {
    ASSERT_EQ(HexDouble(ahead), HexDouble(bounded)) << "'" << view << "' then '" << tail << "'";
  }
}

// Random coordinates of up to nine digits either side of the point and random texts, each
// with bytes past the view that would continue the number (digits, a ".", a sign) or end
// it (a blank, a zero byte): the read-ahead scan agrees with the bounded one, bit for bit.
TEST(ScanCoordinateDoubleAhead, AgreesWithTheBoundedScanWhateverFollowsTheView) {
  std::mt19937 random(61);
  const char* tails[] = {"", "98765432109876543210", ".5", " 7", "-", "\r\n", "e5", "   "};
  const char* signs[] = {"", "", "-", "+"};
  for (int i = 0; i < 300000; ++i) {
    std::string view;
    if (i % 4 == 0) {
      view = RandomNumberText(random);
    } else {
      view = signs[random() % 4];
      const int integerDigits = static_cast<int>(random() % 10);
      const int decimals = static_cast<int>(random() % 10);
      for (int j = 0; j < integerDigits; ++j) view += static_cast<char>('0' + random() % 10);
      if (decimals > 0 || random() % 4 == 0) view += '.';
      for (int j = 0; j < decimals; ++j) view += static_cast<char>('0' + random() % 10);
      // The field the cutter cuts off keeps its blank; the last field of a line has none.
      if (random() % 2 == 0) view += random() % 2 == 0 ? " 41.169114" : " ";
    }
    ExpectSameAsBoundedScan(view, tails[random() % std::size(tails)]);
  }
}

// Every byte put anywhere into a coordinate, or just past its view, where the view of
// sixteen bytes and the point's place in them decide the quick way.
TEST(ScanCoordinateDoubleAhead, EveryByteAnywhereGivesTheBoundedScansResult) {
  for (const std::string coordinate :
       {"132.010565", "1234567.12345678", "-7.25", "12345678.1", "41.169114 "}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t place = 0; place <= coordinate.size(); ++place) {
        std::string view = coordinate;
        view.insert(place, 1, static_cast<char>(byte));
        ExpectSameAsBoundedScan(view, "1");
        ExpectSameAsBoundedScan(coordinate.substr(0, place),
                                std::string(1, static_cast<char>(byte)) + "5 ");
      }
    }
  }
}

// The views at the edges of the sixteen bytes and of the shape, with the bytes that
// follow them in the buffer.
TEST(ScanCoordinateDoubleAhead, TakesTheViewNotWhatFollowsIt) {
  const struct {
    const char* view;
    const char* tail;
    bool taken;
    double value;
  } cases[] = {
      {"12.5", "67 ", true, 12.5},  // digits past the view are not decimals
      {"12", ".5", true, 12},       // nor is a point
      {"-", "5", false, 0},         // a sign alone, a digit past the view
      {"", "7", false, 0},          // the empty view
      {"132.010565 ", "41.169114", true, 132.010565},
      {"1234567.12345678", "9", true, 1234567.12345678},  // ends where the sixteen end
      {"-1234567.1234567", "", true, -1234567.1234567},
      {"12345678.12345678", "", true, 12345678.12345678},  // past the sixteen: bounded
      {"12345678.1 ", "", true, 12345678.1},               // the decimals' word past the sixteen
      {"000000000000001 ", "", false, 0},                  // fifteen integer digits
      {"7. ", "", true, 7},
      {".5", "", true, 0.5},
      {"-0.000", "", true, 0},
      {"1.5x", "", false, 0},
      {"1.5", "\0", true, 1.5},
      {"1.5\r", "", false, 0},
  };
  for (const auto& c : cases) {
    const ReadAheadBuffer buffer(c.view, c.tail);
    double value = -1;
    EXPECT_EQ(ScanCoordinateDoubleAhead(buffer.bytes.get(), buffer.end, value), c.taken) << c.view;
    if (c.taken) {
      EXPECT_EQ(HexDouble(value), HexDouble(c.value)) << c.view;
    }
    ExpectSameAsBoundedScan(c.view, c.tail);
  }
}

// The tabled entries as native values, bit for bit.
TEST(PowersOfTen, NativeFormsHoldTheTabledBits) {
  for (int i = 0; i < kPowerOfTenEntries; ++i) {
    const Extended80 big = FromLongDouble(kBigPowersOfTen[i]);
    const Extended80 small = FromLongDouble(kSmallPowersOfTen[i]);
    EXPECT_EQ(Hex80(big), Hex80(BigPowerOfTen(i))) << "k = " << kPowersOfTen[i].k;
    EXPECT_EQ(Hex80(small), Hex80(SmallPowerOfTen(i))) << "k = " << kPowersOfTen[i].k;
  }
  EXPECT_EQ(kBigPowersOfTen[kPowerOfTenEntries - 1], 10.0L);
  EXPECT_EQ(kBigPowersOfTen[kPowerOfTenEntries - 5], 1e16L);
}

// The integer emulation of one rounded multiplication against the x87's own (64-bit
// precision, round to nearest even, the default control word of the process), on random
// significands and on products whose cut-off bits are exactly one half.
TEST(MultiplyRounded, AgreesWithTheX87) {
  std::mt19937_64 random(7);
  auto check = [](const Extended80& a, const Extended80& b) {
    const long double native = ToLongDouble(a) * ToLongDouble(b);
    ASSERT_EQ(Hex80(MultiplyRounded(a, b)), Hex80(FromLongDouble(native)))
        << Hex80(a) << " * " << Hex80(b);
  };
  for (int i = 0; i < 100000; ++i) {
    const Extended80 a{random() | kExtendedLeadingBit,
                       static_cast<uint16_t>(16383 - 600 + random() % 1200), (random() & 1) != 0};
    const Extended80 b{random() | kExtendedLeadingBit,
                       static_cast<uint16_t>(16383 - 600 + random() % 1200), false};
    check(a, b);
  }
  // Exact halves, both parities: (2^63 + j) * (2^63 + 2^62) has low bits 2^62 * j ...
  for (uint64_t j = 1; j < 64; ++j) {
    check(Extended80{kExtendedLeadingBit | j, 16383, false},
          Extended80{kExtendedLeadingBit | (kExtendedLeadingBit >> 1), 16383, false});
  }
  check(Extended80{~uint64_t{0}, 16383, false}, Extended80{~uint64_t{0}, 16383, false});
}

// The rounding to double in integers against the x87's store (round to nearest even, the
// process's default control word), on random significands over the whole normal range,
// on cut-off bits of exactly one half with both parities, and on carries out of the
// significand; outside the normal range it refuses.
TEST(RoundToNormalDouble, AgreesWithTheX87) {
  std::mt19937_64 random(8);
  auto check = [](const Extended80& x) {
    double rounded = -1;
    ASSERT_TRUE(RoundToNormalDouble(x, rounded)) << Hex80(x);
    ASSERT_EQ(HexDouble(rounded), HexDouble(static_cast<double>(ToLongDouble(x)))) << Hex80(x);
  };
  for (int i = 0; i < 200000; ++i) {
    const uint16_t exponent = static_cast<uint16_t>(kExtendedExponentBias - 1022 + random() % 2045);
    uint64_t significand = random() | kExtendedLeadingBit;
    switch (i % 4) {
      case 1:
        significand = (significand & ~uint64_t{0x7FF}) | 0x400;
        break;  // a tie
      case 2:
        significand |= 0x7FF;
        break;  // rounds up
      case 3:
        significand = ~uint64_t{0} - (random() % 0x800);
        break;  // may carry
    }
    check(Extended80{significand, exponent, (random() & 1) != 0});
  }
  check(Extended80{~uint64_t{0}, kExtendedExponentBias + 1022, false});  // carries to 2^1023
  double rounded = 0;
  EXPECT_FALSE(RoundToNormalDouble(
      Extended80{kExtendedLeadingBit, kExtendedExponentBias + 1023, false}, rounded));
  EXPECT_FALSE(
      RoundToNormalDouble(Extended80{~uint64_t{0}, kExtendedExponentBias - 1023, false}, rounded));
}

}  // namespace
}  // namespace geoshift
