#include "host/file_system.h"

#include <cerrno>
#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace geoshift {
namespace {

// Runs the test in the locale given, then puts the previous one back.
class InLocale {
 public:
  explicit InLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    available_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~InLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  bool available() const { return available_; }

 private:
  std::string previous_;
  bool available_ = false;
};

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

}  // namespace
}  // namespace geoshift
