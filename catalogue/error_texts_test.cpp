/*
 * Loads the built catalogue library with dlopen, finds its entry point by name and checks what
 * that function returns. The fixture does the loading before each test and the closing after it,
 * so the tests only call entry_. One test compares the texts, decoded to UTF-8, with a table of
 * expected ones; the other covers the refusals and the smallest buffer that fits.
 */
#include "catalogue/error_texts.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "core/error_numbers.h"
#include "host/charset.h"

namespace geoshift {
namespace {

// The built library itself, as the program loads it.
class ErrorTextCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW binds the library's functions here, so an unresolved one fails the load with a
    // dlerror text instead of failing at its first call.
    library_ = dlopen(GEOSHIFT_CATALOGUE_DIR "/libgeoshift_errtext.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    entry_ = reinterpret_cast<ErrorTextEntryPoint>(dlsym(library_, kErrorTextEntryPointName));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when library_ may still be null.
    if (library_ != nullptr) dlclose(library_);
  }
  void* library_ = nullptr;
  ErrorTextEntryPoint entry_ = nullptr;
};

TEST_F(ErrorTextCatalogue, EveryRaisedErrorHasItsJapaneseText) {
  // Written here in UTF-8; the catalogue holds code page 932.
  struct Case {
    int error;
    std::string utf8;
  };
  const Case cases[] = {
      {5, "関数の呼び出しまたは引数が正しくありません"},
      {6, "オーバーフローしました"},
      {7, "メモリが足りません"},
      {11, "0 で除算しました"},
      {13, "型が一致しません"},
      {15, "文字列が長すぎます"},
      {16, "文字列式が複雑すぎます"},
      {27, "内部エラーが発生しました"},
      {28, "この操作はサポートされていません"},
      {50, "ファイル番号が正しくありません"},
      {51, "ファイルモードが正しくありません"},
      {52, "ファイルは既に開かれています"},
      {54, "ファイルの終わりを越えて読もうとしました"},
      {55, "ファイル名が正しくありません"},
      {57, "ファイルが開かれていません"},
      {59, "ドライブがロックされています"},
      {60, "デバイスエラーが発生しました"},
      {61, "ファイル名が長すぎます"},
      {63, "ファイルが見つかりません"},
      {64, "ファイルは既に存在します"},
      {66, "開いているファイルが多すぎます"},
      {67, "ディスクがいっぱいか、書き込みに失敗しました"},
      {71, "ディスクの形式が正しくありません"},
      {72, "ドライブが正しくありません"},
      {73, "ディスクが書き込み禁止になっています"},
      {75, "アクセスが拒否されました"},
      {82, "文字列領域が足りません"},
      {89, "データ項目のためのメモリが足りません"},
      {98, "操作が中断されました"},
      {1000, "コンソールウィンドウがありません"},
      {1002, "コンソールウィンドウが使用できません"},
      {1006, "コンソールから行を入力できません"},
  };
  for (const Case& c : cases) {
    char buffer[260];
    // A refusal ends the test, since buffer would then hold no text to decode; a wrong text only
    // marks its number and the loop goes on.
    ASSERT_EQ(entry_(c.error, buffer, sizeof buffer), 1) << c.error;
    EXPECT_EQ(Cp932ToUtf8(buffer).value_or("(not code page 932)"), c.utf8) << c.error;
  }
}

TEST_F(ErrorTextCatalogue, UnknownNumberOrTooSmallBufferFails) {
  char buffer[260] = "untouched";
  EXPECT_EQ(entry_(0, buffer, sizeof buffer), 0);
  EXPECT_EQ(entry_(99, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "untouched");
  // メモリが足りません: 18 bytes and the NUL.
  EXPECT_EQ(entry_(kOutOfMemory, buffer, 18), 0);
  EXPECT_EQ(entry_(kOutOfMemory, buffer, 19), 1);
  EXPECT_EQ(std::string(buffer).size(), 18u);
}

}  // namespace
}  // namespace geoshift
