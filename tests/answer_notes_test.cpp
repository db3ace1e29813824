// The notes on standard error for answers the dialogue's run uses otherwise than typed, as
// a script sees them through the stream host: the map written is the one the values used
// give, and every way the run ends says them.
#include <gtest/gtest.h>

#include <string>

#include "driver/dialogue_texts.h"
#include "tests/map_run.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

const std::string kSample = ReadSourceFile("examples/town.mif");

// 入力どおりに使わなかった答え, as code page 932 and as UTF-8.
const std::string kNotUsedAsTypedCp932 =
    "\x93\xfc\x97\xcd\x82\xc7\x82\xa8\x82\xe8\x82\xc9\x8e\x67\x82\xed\x82\xc8\x82\xa9\x82\xc1"
    "\x82\xbd\x93\x9a\x82\xa6";
const std::string kNotUsedAsTypedUtf8 = "入力どおりに使わなかった答え";

// One note line in the C locale: ASCII, a '?' for each Japanese character.
std::string Note(std::string_view question, std::string_view typed, std::string_view used,
                 std::string_view map = "town.mif") {
  return InTheCLocale(std::string(map) + ": " + kNotUsedAsTypedCp932 + ": " +
                      std::string(question) + " '" + std::string(typed) + "' -> " +
                      std::string(used) + "\n");
}

// Every number answer has something after its number or is a scale of 0 or below; the
// second run is given the values the first one uses.
const std::string kLooseAnswers =
    Answers("town", "0..5", "0", "-0.0032abc", " 0.0032km", "0x10", "0", "-1");
const std::string kUsedValues = Answers("town", "0", "0", "-0.0032", "0.0032", "0", "1", "1");
const std::string kLooseNotes =
    Note(kAskOldX, "0..5", "0") + Note(kAskNewX, "-0.0032abc", "-0.0032") +
    Note(kAskNewY, " 0.0032km", "0.0032") + Note(kAskAngle, "0x10", "0") +
    Note(kAskScaleX, "0", "1") + Note(kAskScaleY, "-1", "1");

// One line per such answer, in the order asked, before the note of lines copied unmoved;
// the new map is byte for byte the one the values used give, and the status the same.
TEST(AnswerNotes, SayEachAnswerNotUsedAsTypedAndTheMapIsTheSame) {
  MapFolder loose;
  MapFolder used;
  loose.Write("town.mif", kSample);
  used.Write("town.mif", kSample);
  const RunResult looseRun = loose.Run(kLooseAnswers);
  const RunResult usedRun = used.Run(kUsedValues);
  EXPECT_EQ(looseRun.exitStatus, kComplete);
  EXPECT_EQ(usedRun.exitStatus, kComplete);
  EXPECT_TRUE(SameBytes(loose.Read("town_new.mif").value_or("<none>"),
                        used.Read("town_new.mif").value_or("<none>")));
  EXPECT_TRUE(SameBytes(loose.Read("town_new.mif").value_or("<none>"),
                        ReadSourceFile("tests/fixtures/town_new.mif")));
  EXPECT_NE(usedRun.errors, "");  // the sample's note of lines copied unmoved
  EXPECT_EQ(looseRun.errors, kLooseNotes + usedRun.errors);
  // The console shows what was typed, as ever.
  EXPECT_NE(looseRun.console.find(std::string(kAskNewY) + "?  0.0032km\r\n"), std::string::npos);
}

// In a UTF-8 locale the notes are UTF-8, as the other notes are.
TEST(AnswerNotes, AreInTheLocalesCharacterSet) {
  MapFolder folder;
  folder.Write("town.mif", kSample);
  RunOptions options;
  options.locale = "C.UTF-8";
  const RunResult run = folder.Run(Answers("town", "0", "0", "0", "0", "12度", "1", "0"), options);
  EXPECT_EQ(run.exitStatus, kComplete);
  EXPECT_TRUE(run.errors.starts_with("town.mif: " + kNotUsedAsTypedUtf8 +
                                     ": 回転角度　°： '12度' -> 12\n"
                                     "town.mif: " +
                                     kNotUsedAsTypedUtf8 + ": 縮小・拡大　Ｙ　 '0' -> 1\n"))
      << run.errors;
}

struct StopCase {
  const char* what;
  std::string map;      // empty: no map at all
  std::string answers;  // the loose answers, cut or followed by more
  std::string notes;
  int status;
  std::string after;  // what standard error holds after the notes begins with
};

// A run that stops after the answers were read says them too, before its error line: a
// missing map, a malformed object, an answer refused in a pipe, the end of the answers.
TEST(AnswerNotes, AreSaidWhenTheRunStops) {
  const std::string header = CrLf({"Version 300", "Columns 1", "  Name Char(20)", "Data", ""});
  const std::string firstThree = Answers("town", "1x", "2", "3y", "4", "5", "6", "7");
  const std::string uptoAngle = firstThree.substr(0, firstThree.find("5\n"));
  const std::vector<StopCase> cases = {
      {"no map", "", Answers("town", "1x", "2", "3", "4", "5", "6", "0"),
       Note(kAskOldX, "1x", "1") + Note(kAskScaleY, "0", "1"), kReported, "town.mif: GEOSHIFT [57"},
      {"bad object", header + CrLf({"Point 1 1", "Point abc 1"}), firstThree,
       Note(kAskOldX, "1x", "1") + Note(kAskNewX, "3y", "3"), kReported,
       "town.mif:7: GEOSHIFT [146"},
      {"refused answer", kSample, uptoAngle + "abc\n",
       Note(kAskOldX, "1x", "1") + Note(kAskNewX, "3y", "3"), kReported, "town.mif: GEOSHIFT [30"},
      {"end of the answers", kSample, uptoAngle,
       Note(kAskOldX, "1x", "1") + Note(kAskNewX, "3y", "3"), 2, ""},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    MapFolder folder;
    if (!c.map.empty()) folder.Write("town.mif", c.map);
    const RunResult run = folder.Run(c.answers);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.errors.substr(0, c.notes.size()), c.notes);
    const std::string after = run.errors.substr(std::min(c.notes.size(), run.errors.size()));
    EXPECT_EQ(after.substr(0, c.after.size()), c.after) << run.errors;
    if (c.after.empty()) {
      EXPECT_EQ(after, "");
    }
  }
}

}  // namespace
}  // namespace geoshift::testing
