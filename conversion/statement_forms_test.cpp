#include "conversion/statement_forms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "conversion/driver_state.h"
#include "conversion/field_cutter.h"
#include "core/error_numbers.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "testing/channel_test_folder.h"
#include "text/number_parse.h"

namespace geoshift {
namespace {

std::string HexLongDouble(long double value) {
  uint64_t significand;
  uint16_t top;
  std::memcpy(&significand, &value, sizeof significand);
  std::memcpy(&top, reinterpret_cast<const char*>(&value) + 8, sizeof top);
  char text[32];
  std::snprintf(text, sizeof text, "0x%04X:0x%016" PRIX64, top, significand);
  return text;
}

// A value, or the error it raised (a number past the double range), as a text to compare.
template <typename Read>
std::string Outcome(Read read) {
  try {
    return HexLongDouble(read());
  } catch (const UnhandledRunError& e) {
    char text[48];
    std::snprintf(text, sizeof text, "error %u at 0x%X", unsigned{e.error}, unsigned(e.location));
    return text;
  }
}

class CoordinateValueTest : public ::testing::Test {
 protected:
  void SetUp() override { SetWorkingFloatMode(); }
};

// A random point line: two coordinates of the usual shape, or bytes of any kind, with
// extra blanks and fields now and then, in short lines and in lines that need a buffer of
// their own.
std::string RandomLine(std::mt19937& random) {
  const char alphabet[] = "0123456789012345678901234567890123456789.. -+eE\r\tx";
  std::string line = random() % 8 == 0 ? "   " : "";
  const int fields = 1 + static_cast<int>(random() % 3);
  for (int f = 0; f < fields; ++f) {
    if (f > 0) line += random() % 6 == 0 ? "  " : " ";
    if (random() % 2 == 0) {
      const int integerDigits = static_cast<int>(random() % 10);
      const int decimals = static_cast<int>(random() % 10);
      if (random() % 4 == 0) line += '-';
      for (int j = 0; j < integerDigits; ++j) line += static_cast<char>('0' + random() % 10);
      line += '.';
      for (int j = 0; j < decimals; ++j) line += static_cast<char>('0' + random() % 10);
      continue;
    }
    const int length = static_cast<int>(random() % 19);
    for (int j = 0; j < length; ++j) line += alphabet[random() % (sizeof alphabet - 1)];
  }
  if (random() % 6 == 0) line += std::string(random() % 40, '7');
  return line;
}

// The handlers' field forms, whose quick way takes what the coordinate scanner takes
// without judging it again, give what the plain rule gives: the field's value as
// TextToNumber reads it, error 13 at 0xE701 when the field does not hold one number, and
// at 0xE702 for the field after the line's last.
TEST_F(CoordinateValueTest, FieldFormsReadLikeTextToNumberAndRefuseAnythingElse) {
  std::mt19937 random(73);
  const auto valueOrRefusal = [](std::string_view field) {
    return Outcome([&] {
      const long double value = TextToNumber(field, kDoubleNumber).value;
      if (!HoldsOneNumber(field)) RaiseError(kTypeMismatch, MakeLocation(0xE7, 1));
      return value;
    });
  };
  int refused = 0;
  for (int i = 0; i < 100000; ++i) {
    ConversionState state;
    state.lineText = RandomLine(random);
    TextVariable copy = state.lineText;
    const std::string x = Outcome([&] { return NextFieldValue(state); });
    const std::string field = DATA_KIRIDASHI(copy);
    ASSERT_EQ(x, valueOrRefusal(field)) << "x of '" << field << "'";
    if (x.starts_with("error")) {
      ++refused;
      continue;
    }
    const bool last = field.empty() || field.back() != ' ';
    const std::string y = Outcome([&] { return RestFieldValue(state); });
    const std::string expectedY = last ? Outcome([]() -> long double {
      RaiseError(kTypeMismatch, MakeLocation(0xE7, 2));
      return 0;
    })
                                       : valueOrRefusal(copy);
    ASSERT_EQ(y, expectedY) << "y of '" << copy << "'";
  }
  EXPECT_GT(refused, 1000);
  EXPECT_LT(refused, 90000);
}

// The count's fast path agrees with the general conversion wherever it takes a field (the
// field holds one number whose count is the same), and leaves every other form to it.
TEST(TryPlainCount, AgreesWithTheGeneralConversion) {
  const struct {
    std::string_view field;
    bool taken;
  } cases[] = {
      {"1", true},    {"  1", true},         {" 24 ", true},      {"0", true},
      {"007", true},  {"123456789", true},   {"999999999", true}, {"1234567890", false},
      {"", false},    {"   ", false},        {"-1", false},       {"+1", false},
      {"1.0", false}, {"1e3", false},        {"&H10", false},     {"1 2", false},
      {"1%", false},  {"2147483648", false}, {"12abc", false},    {"\t1", false},
  };
  for (const auto& c : cases) {
    int32_t count = -7;
    const bool taken = TryPlainCount(c.field, count);
    EXPECT_EQ(taken, c.taken) << "'" << c.field << "'";
    if (!taken) {
      EXPECT_EQ(count, -7) << "changed on '" << c.field << "'";
      continue;
    }
    EXPECT_TRUE(HoldsOneNumber(c.field)) << "'" << c.field << "'";
    EXPECT_EQ(count, toCount(TextToNumber(c.field).value)) << "'" << c.field << "'";
  }
}

// The point line's fast path held to its steps: seeded point lines in a file, read line by
// line by TryPointLineValues where it takes them and by the read and the two field forms
// otherwise, give the values (or errors) the steps alone give, with the same statement
// starts, line count and read position after every line; and it takes the common lines.
class PointLineFromWindow : public ChannelTestFolder {
 protected:
  void SetUp() override {
    ChannelTestFolder::SetUp();
    SetWorkingFloatMode();
  }
  std::string MapPath() const { return Path("points.mif"); }

  struct AfterLine {
    std::string x, y;
    int starts;
    uint64_t lineNumber, readOffset;
    bool operator==(const AfterLine&) const = default;
  };

  enum class Way { kSteps, kFastPath, kPlainRead };
  std::vector<AfterLine> Run(bool tryFastPath, int& taken) {
    return Run(tryFastPath ? Way::kFastPath : Way::kSteps, taken);
  }
  std::vector<AfterLine> Run(Way way, int& taken) {
    CloseChannels();
    OpenChannel(MapPath(), ChannelMode::kInput, 3, kInputChannel);
    SetCurrentModule(kModuleName);
    ConversionState state;
    std::vector<AfterLine> after;
    while (AtEndOfFile(kInputChannel) == 0) {
      TheRunState().serviceCountdown = 1'000'000;
      AfterLine line;
      long double x;
      long double y;
      if (way == Way::kPlainRead) {
        // Declined lines are read all the same, and show as declined.
        const bool plain = TryPlainPointLineValues(state, x, y);
        taken += plain ? 1 : 0;
        line.x = plain ? HexLongDouble(x) : "declined";
        line.y = plain ? HexLongDouble(y) : "";
      } else if (way == Way::kFastPath && TryPointLineValues(state, x, y)) {
        ++taken;
        line.x = HexLongDouble(x);
        line.y = HexLongDouble(y);
      } else {
        ReadInputLine(state, state.lineText);
        line.x = Outcome([&] { return NextFieldValue(state); });
        line.y = Outcome([&] { return RestFieldValue(state); });
      }
      line.starts = 1'000'000 - TheRunState().serviceCountdown;
      line.lineNumber = ChannelLineNumber(kInputChannel);
      line.readOffset = ChannelReadOffset(kInputChannel);
      after.push_back(line);
    }
    return after;
  }
};

TEST_F(PointLineFromWindow, AgreesWithTheStepsOnSeededLines) {
  std::mt19937 random(20270102);
  {
    std::ofstream out(MapPath(), std::ios::binary);
    for (int i = 0; i < 40000; ++i) {
      std::string line = RandomLine(random);
      std::erase(line, '\r');
      if (random() % 3 != 0) line = "132.0" + std::to_string(i) + " 41.1" + std::to_string(i % 977);
      out << line << (random() % 16 == 0 ? "\n" : "\r\n");
    }
  }
  int stepsTaken = 0;
  int fastTaken = 0;
  const std::vector<AfterLine> steps = Run(false, stepsTaken);
  const std::vector<AfterLine> fast = Run(true, fastTaken);
  ASSERT_EQ(fast.size(), steps.size());
  for (size_t line = 0; line < steps.size(); ++line) {
    ASSERT_TRUE(fast[line] == steps[line])
        << "line " << line + 1 << ": " << fast[line].x << " " << fast[line].y << " against "
        << steps[line].x << " " << steps[line].y;
  }
  EXPECT_GT(fastTaken, 25000);
  // The same lines read whole first (the runs of point lines of a chunk): every line it
  // takes has the steps' values, starts, line number and read position, and it takes every
  // line the fast path takes.
  int plainTaken = 0;
  const std::vector<AfterLine> plain = Run(Way::kPlainRead, plainTaken);
  ASSERT_EQ(plain.size(), steps.size());
  for (size_t line = 0; line < steps.size(); ++line) {
    if (plain[line].x == "declined") continue;
    ASSERT_TRUE(plain[line] == steps[line]) << "line " << line + 1;
  }
  EXPECT_GE(plainTaken, fastTaken);
}

TEST_F(CoordinateValueTest, PointLineFields) {
  ConversionState state;
  state.lineText = "132.010565 41.169114";
  EXPECT_EQ(NextFieldValue(state), static_cast<long double>(132.010565));
  EXPECT_EQ(state.lineText, "41.169114");
  EXPECT_EQ(RestFieldValue(state), static_cast<long double>(41.169114));
  EXPECT_EQ(NextFieldValue(state),
            static_cast<long double>(41.169114));  // the last field, whole
  ConversionState blank;
  blank.lineText = " ";
  EXPECT_EQ(Outcome([&] { return NextFieldValue(blank); }), "error 13 at 0xE701");  // empty
}

}  // namespace
}  // namespace geoshift
