#include "consolehost/console_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/subprocess.h"

namespace geoshift {
namespace {

// 座標 in code page 932 and in UTF-8.
const std::string kZahyouCp932 = "\x8d\xc0\x95\x57";
const std::string kZahyouUtf8 = "\xe5\xba\xa7\xe6\xa8\x99";

// The program chooses the stream host when its input is not a terminal, and follows the
// locale's codeset. Run in a child so that the locale and the standard streams of the
// test process stay as they are.
std::string OutputOfAChildInLocale(const char* locale) {
  int in[2];
  if (pipe(in) != 0) return "no pipe";
  SubprocessSet set;
  const SubprocessSet::Started child = set.Start(ChildSetup{}, 0);
  if (child.inChild) {
    dup2(in[0], 0);
    dup2(child.pipe, 1);
    setenv("LC_ALL", locale, 1);
    std::unique_ptr<ConsoleHost> host = CreateConsoleHost("geoshift");
    if (host == nullptr) _exit(3);
    host->Output(kZahyouCp932);
    host->Close();
    _exit(0);
  }
  close(in[0]);
  close(in[1]);
  if (child.process == nullptr) return "no process";
  std::string shown;
  char buffer[256];
  for (PipeRead got; !(got = child.process->ReadSome(buffer, ReadWait::kUntilSome)).ended;) {
    shown.append(buffer, got.bytes);
  }
  EXPECT_EQ(child.process->Finish().exitCode, 0);
  return shown;
}

TEST(CreateConsoleHost, GivesCp932BytesInTheCLocale) {
  EXPECT_EQ(OutputOfAChildInLocale("C"), kZahyouCp932);
}

TEST(CreateConsoleHost, GivesUtf8InAUtf8Locale) {
  EXPECT_EQ(OutputOfAChildInLocale("C.UTF-8"), kZahyouUtf8);
}

}  // namespace
}  // namespace geoshift
