#ifndef GEOSHIFT_TESTING_HANDLER_RUN_H_
#define GEOSHIFT_TESTING_HANDLER_RUN_H_

// For unit tests of the object handlers: a data line handed to a handler as the data loop
// hands it (its first field cut off at statement 75), the object's further lines read from
// a map file, the output written to another, and a console installed for the keywords.

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "conversion/driver_state.h"
#include "conversion/field_cutter.h"
#include "conversion/transform.h"
#include "core/error_numbers.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "testing/channel_test_folder.h"
#include "testing/scripted_console_host.h"

namespace geoshift {

// The plane transformation of a case, as the dialogue's seven answers.
struct Transformation {
  double oldX = 0, oldY = 0, newX = 0, newY = 0, angleDeg = 0, scaleX = 1, scaleY = 1;
};

// What a handler did with a case's lines.
struct HandlerRun {
  std::string written;  // the output's lines, each ended by CR LF (no final 0x1A)
  std::optional<UnhandledRunError> raised;
  uint64_t linesRead = 0;  // of the map, the data line among them
};

class HandlerTest : public ChannelTestFolder {
 protected:
  // The first line is the data line; the others follow it in the map.
  HandlerRun Run(void (*handler)(ConversionState&), const std::vector<std::string>& lines,
                 const Transformation& given = {}) {
    {
      std::ofstream map(Path("in.mif"), std::ios::binary);
      for (const std::string& line : lines) map << line << "\r\n";
    }
    OpenChannel(Path("in.mif"), ChannelMode::kInput, 3, kInputChannel);
    OpenChannel(Path("out.mif"), ChannelMode::kOutput, 1, kOutputChannel);
    SetCurrentModule(kModuleName);
    ConversionState& state = TheConversionState();
    state.lineHeld = false;
    state.moveAllObjects = true;
    TransformParams& t = state.transform;
    t = TransformParams{given.oldX,     given.oldY,   given.newX,  given.newY,
                        given.angleDeg, given.scaleX, given.scaleY};
    t.sinA = SineOfAngle(t.angleDeg);
    t.cosA = CosineOfAngle(t.angleDeg);
    t.pureShift = IsPureShift(t);
    HandlerRun run;
    try {
      ReadInputLine(state, state.lineText);
      state.lineCopy = state.lineText;
      state.keyword = DATA_KIRIDASHI(state.lineText);
      handler(state);
    } catch (const UnhandledRunError& e) {
      run.raised = e;
    }
    run.linesRead = ChannelLineNumber(kInputChannel);
    CloseChannels();
    std::ifstream out(Path("out.mif"), std::ios::binary);
    run.written.assign(std::istreambuf_iterator<char>(out), {});
    if (!run.written.empty() && run.written.back() == '\x1a') run.written.pop_back();
    state.moveAllObjects = false;
    return run;
  }

  ScriptedConsole console_;
};

// Where a field that is not one number, and a field that is missing, are raised.
inline constexpr LocationCode kNotANumber = MakeLocation(0xE7, 1);
inline constexpr LocationCode kMissing = MakeLocation(0xE7, 2);

// What a case expects of a run: the lines it read, and the lines written when nothing is
// raised (error 0), else the error, its statement and, for error 13, its location.
struct ExpectedRun {
  std::string written;
  uint64_t linesRead = 1;
  uint16_t error = 0;
  uint16_t statement = 0;
  LocationCode location = 0;
};

inline void ExpectRun(const HandlerRun& run, const ExpectedRun& expected) {
  EXPECT_EQ(run.linesRead, expected.linesRead);
  if (expected.error == 0) {
    EXPECT_FALSE(run.raised.has_value());
    EXPECT_EQ(run.written, expected.written);
    return;
  }
  ASSERT_TRUE(run.raised.has_value());
  EXPECT_EQ(run.raised->error, expected.error);
  EXPECT_EQ(run.raised->statementNumber, expected.statement);
  if (expected.error == kTypeMismatch) {
    EXPECT_EQ(run.raised->location, expected.location);
  }
}

// Lines as a handler writes them, each ended by CR LF.
inline std::string WrittenLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_HANDLER_RUN_H_
