// The console side of real runs through the stream host: answers asked again, the line
// editor's breaks, a window closed in the middle of a question, and the keyword row
// wrapping at the console's width.
#include <gtest/gtest.h>

#include <string>

#include "driver/dialogue_texts.h"
#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

// もう一度入力してください and CR LF.
const std::string kRetry =
    "\x82\xe0\x82\xa4\x88\xea\x93\x78\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82"
    "\xa2\r\n";
// CR LF and 中断しました: the start of the interruption text.
const std::string kInterrupted = "\r\n\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
constexpr int kInterruptedStatus = 2;

const std::string kHeader = CrLf({"Version 300", "Data", ""});

std::string Question(std::string_view prompt, std::string_view typed) {
  return std::string(prompt) + "? " + std::string(typed) + "\r\n";
}

// Through a pipe the refusal is shown and the run stops at the question's statement, before
// any file is opened: asked again, the question would take the next question's line. (At
// a terminal the question is asked again: tests/terminal_conversion_test.cpp.)
TEST(ConsoleDialogue, AnUnusableAnswerFromAPipeStopsTheRun) {
  MapFolder folder;
  folder.Write("town.mif", kHeader);
  RunResult run = folder.Run("town\nabc\n1,2\n0\n0\n0\n0\n0\n1\n1\n");
  EXPECT_EQ(run.exitStatus, kReported);
  const std::string expected = Question(kAskOldX, "abc") + kRetry + ReportHeader(25, 13);
  EXPECT_NE(run.console.find(expected), std::string::npos) << run.console;
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
}

TEST(ConsoleDialogue, InputEndingInAQuestionEndsTheRunQuietly) {
  MapFolder folder;
  folder.Write("town.mif", kHeader);
  RunResult run = folder.Run("town\n0\n");
  EXPECT_EQ(run.exitStatus, kInterruptedStatus);
  EXPECT_TRUE(run.console.ends_with(std::string(kAskOldY) + "? ")) << run.console;
  EXPECT_EQ(run.console.find(kRetry), std::string::npos);
  EXPECT_FALSE(folder.Read("town_new.mif").has_value());
}

TEST(ConsoleDialogue, CtrlXEndsTheLineAndInterruptsTheRun) {
  MapFolder folder;
  folder.Write("town.mif", kHeader);
  RunResult run = folder.Run("tow\x18\n");
  EXPECT_EQ(run.exitStatus, kInterruptedStatus);
  EXPECT_NE(run.console.find(std::string(kAskFileName) + "? tow\r\n" + kInterrupted),
            std::string::npos)
      << run.console;
}

TEST(ConsoleDialogue, TheKeywordRowBreaksBeforeAKeywordThatWouldPassColumn80) {
  MapFolder folder;
  std::string map = kHeader;
  for (int i = 0; i < 14; ++i) map += CrLf({"Point 1 2"});
  folder.Write("town.mif", map);
  RunResult run = folder.Run(IdentityAnswers("town"));
  EXPECT_EQ(run.exitStatus, kComplete);
  std::string row;
  for (int i = 0; i < 13; ++i) row += "Point ";  // 78 columns
  EXPECT_NE(run.console.find(CrLf({kDataStart}) + row + "\r\nPoint "), std::string::npos)
      << run.console;
}

}  // namespace
}  // namespace geoshift::testing
