#include "host/file_system.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/subprocess.h"
#include "testing/in_locale.h"

namespace geoshift {
namespace {

TEST(HostFileName, BackslashesSeparateFoldersButNotInsideDoubleByteCharacters) {
  InLocale plain("C");
  std::string host;
  ASSERT_EQ(HostFileName("maps\\2024/town", host), 0);
  EXPECT_EQ(host, "maps/2024/town");
  // 表 is 0x95 0x5C: its second byte is no separator. The C locale leaves the bytes alone.
  ASSERT_EQ(HostFileName("\x95\x5c\\a", host), 0);
  EXPECT_EQ(host, "\x95\x5c/a");
}

TEST(HostFileName, IsSpelledInTheLocalesCharacterSet) {
  InLocale utf8("C.UTF-8");
  if (!utf8.available()) GTEST_SKIP() << "no C.UTF-8 locale";
  std::string host;
  ASSERT_EQ(HostFileName("\x95\x5c\\\x8d\xc0\x95\x57.mif", host), 0);
  EXPECT_EQ(host, "表/座標.mif");
  EXPECT_EQ(HostFileName("town\x95", host), EILSEQ);  // a lead byte without its trail byte
}

// A write past the file-size limit (ulimit -f) fails with EFBIG, the bytes below the limit
// written, where SIGXFSZ would have ended the process; also once the file is being closed.
TEST(HostFiles, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
  const std::string path =
      std::filesystem::temp_directory_path() / ("geoshift-limit-" + std::to_string(getpid()));
  std::filesystem::remove(path);
  SubprocessSet set;
  const SubprocessSet::Started child = set.Start(ChildSetup{}, 0);
  if (child.inChild) {
    const rlimit limit{4096, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    FileSystem& files = TheFileSystem();
    FileHandle handle = -1;
    if (files.CreateNew(path, handle) != 0) _exit(10);
    const std::string bytes(6000, 'x');
    size_t written = 0;
    const int error = files.Write(handle, bytes.data(), bytes.size(), written);
    if (error != EFBIG || written != 4096) _exit(11);
    size_t more = 0;
    if (files.Write(handle, "\x1a", 1, more) != EFBIG) _exit(12);
    _exit(files.Close(handle) == 0 ? 0 : 13);
  }
  ASSERT_NE(child.process, nullptr);
  const ProcessEnd end = child.process->Finish();
  std::error_code ignored;
  const auto size = std::filesystem::file_size(path, ignored);
  std::filesystem::remove(path, ignored);
  ASSERT_EQ(end.signal, 0) << "ended by signal " << end.signal;
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(size, 4096u);
}

}  // namespace
}  // namespace geoshift
