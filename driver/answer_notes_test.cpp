#include "driver/answer_notes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "driver/dialogue_texts.h"
#include "host/charset.h"

namespace geoshift {
namespace {

// The note read back as UTF-8, so that the cases can be written readably.
std::string Readable(const std::string& cp932) {
  return Cp932ToUtf8(cp932).value_or("<not CP932>");
}

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// An answer typed at a question, taken as the dialogue takes it, and its note.
std::string NoteFor(std::string_view question, const std::string& typed, bool scale,
                    std::string_view map = "town.mif") {
  double value = -1;
  const AnsweredLine answered = TakeAnswerLine(typed, {{&value, ValueType::kDouble}});
  EXPECT_TRUE(answered.usable) << typed;
  return NumberAnswerNote(map, {question, answered, value, scale});
}

struct NoteCase {
  std::string typed;
  bool scale;
  std::u8string note;  // after the question's prompt; empty: no note
};

// One note line per answer the run uses otherwise than typed: the question, what was typed
// and what was used.
TEST(NumberAnswerNote, SaysTheQuestionWhatWasTypedAndWhatWasUsed) {
  const NoteCase cases[] = {
      {"12abc", false, u8" '12abc' -> 12"},
      {" 12abc", false, u8" ' 12abc' -> 12"},  // the line as typed, blanks and all
      {"0..5", false, u8" '0..5' -> 0"},
      {"-0.0O32", false, u8" '-0.0O32' -> 0"},
      {"0x10", false, u8" '0x10' -> 0"},
      {"35.6895km", false, u8" '35.6895km' -> 35.6895"},
      {"1.5e2x", false, u8" '1.5e2x' -> 150"},
      {"&H1Fz", false, u8" '&H1Fz' -> 31"},
      {"12\x93\x78", false, u8" '12度' -> 12"},  // a double-byte character after it
      {"0", true, u8" '0' -> 1"},
      {"-1", true, u8" '-1' -> 1"},
      {"-0", true, u8" '-0' -> 1"},
      {"0abc", true, u8" '0abc' -> 1"},  // both at once: one line
      {"2abc", true, u8" '2abc' -> 2"},
      {"-2", false, u8""},  // only a scale is replaced
      {"0", false, u8""},
      {"12", false, u8""},
      {" 12 ", false, u8""},
      {".", false, u8""},  // a lone point is 0 by the question's own rule
      {"&H1F", false, u8""},
      {"0.5", true, u8""},
      {"1.5E", true, u8""},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE("[" + c.typed + "]" + (c.scale ? " scale" : ""));
    const std::string note = NoteFor(kAskAngle, c.typed, c.scale);
    if (c.note.empty()) {
      EXPECT_EQ(note, "");
      continue;
    }
    EXPECT_EQ(Readable(note), Utf8(u8"town.mif: 入力どおりに使わなかった答え: 回転角度　°：") +
                                  Utf8(c.note.c_str()) + "\n");
  }
}

// The note is code page 932 like the other notes; the map's name and the typed line show
// their control bytes escaped, as the map's name does in every note.
TEST(NumberAnswerNote, ShowsControlBytesEscaped) {
  EXPECT_EQ(Readable(NoteFor(kAskScaleX, "0", true)),
            Utf8(u8"town.mif: 入力どおりに使わなかった答え: 縮小・拡大　Ｘ　 '0' -> 1\n"));
  EXPECT_EQ(NoteFor(kAskNewY, "5\x1b[2J", false,
                    "a\x1b"
                    "b.mif"),
            "'a'$'\\033''b.mif': \x93\xfc\x97\xcd\x82\xc7\x82\xa8\x82\xe8\x82\xc9\x8e\x67\x82\xed"
            "\x82\xc8\x82\xa9\x82\xc1\x82\xbd\x93\x9a\x82\xa6: " +
                std::string(kAskNewY) + " '5'$'\\033''[2J' -> 5\n");
}

// Statements 38 and 39 replace a scale of 0 or below, and only those.
TEST(ScaleReplacedByOne, ZeroAndBelowOnly) {
  EXPECT_TRUE(ScaleReplacedByOne(0));
  EXPECT_TRUE(ScaleReplacedByOne(-0.0));
  EXPECT_TRUE(ScaleReplacedByOne(-std::numeric_limits<double>::denorm_min()));
  EXPECT_TRUE(ScaleReplacedByOne(-1));
  EXPECT_FALSE(ScaleReplacedByOne(std::numeric_limits<double>::denorm_min()));
  EXPECT_FALSE(ScaleReplacedByOne(0.5));
  EXPECT_FALSE(ScaleReplacedByOne(1));
}

}  // namespace
}  // namespace geoshift
