#include "consolehost/console_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace geoshift {
namespace {

// 座標 in code page 932 and in UTF-8.
const std::string kZahyouCp932 = "\x8d\xc0\x95\x57";
const std::string kZahyouUtf8 = "\xe5\xba\xa7\xe6\xa8\x99";

// Everything a child wrote to a pipe, read after it ended.
std::string ReadAll(int fd) {
  std::string s;
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<size_t>(n));
  return s;
}

// The program chooses the stream host when its input is not a terminal, and follows the
// locale's codeset. Run in a child so that the locale and the standard streams of the
// test process stay as they are.
std::string OutputOfAChildInLocale(const char* locale) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    setenv("LC_ALL", locale, 1);
    std::unique_ptr<ConsoleHost> host = CreateConsoleHost("geoshift");
    if (host == nullptr) _exit(3);
    host->Output(kZahyouCp932);
    host->Close();
    _exit(0);
  }
  close(in[0]);
  close(in[1]);
  close(out[1]);
  std::string shown = ReadAll(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
