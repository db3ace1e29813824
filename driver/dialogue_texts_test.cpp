/*
 * Decodes the console texts listed in one table from code page 932 and compares them with readable
 * UTF-8 literals, so that a wrong byte shows up as wrong text. The byte length is checked
 * separately.
 */
#include "driver/dialogue_texts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>

namespace geoshift {
namespace {

// The code page 932 bytes read back as UTF-8 through iconv, so each constant can be
// compared with its readable text.
std::string FromCp932(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in(bytes);
  // Four bytes of room per input byte is ample: a one-byte half-width katakana becomes three bytes
  // in UTF-8.
  std::string out(bytes.size() * 4, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  size_t inLeft = in.size();
  size_t outLeft = out.size();
  const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  EXPECT_NE(done, static_cast<size_t>(-1)) << "not valid CP932";
  // iconv lowers outLeft by what it wrote, so the difference is the length of the text; without
  // this cut the unused zero bytes would make the comparison fail.
  out.resize(out.size() - outLeft);
  return out;
}

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(DialogueTexts, AreTheReadableTextsInCodePage932) {
  struct Case {
    std::string_view bytes;
    const char8_t* readable;
    size_t length;
  };
  const Case cases[] = {
      {kBannerTitle, u8"座標変換", 8},
      {kBannerMifConversion, u8"　MIFファイル変換", 17},
      {kBannerRegionPline, u8"  Region,Pline　以上マルチリージョン対応", 40},
      {kBannerOtherKinds, u8"  Line,Point,Arc,Ellipse,Textの各形式に対応", 43},
      {kBannerLatLong, u8"  　緯度・経度データ形式用 ", 27},
      {kAskFileName, u8"ファイル名(拡張子はいりません)：", 32},
      {kAskOldX, u8"旧座標Ｘ(数学座標と同じ方向のもの)：", 36},
      {kAskOldY, u8"旧座標Ｙ(数学座標と同じ方向のもの)：", 36},
      {kAskNewX, u8"新座標Ｘ(数学座標と同じ方向のもの)：", 36},
      {kAskNewY, u8"新座標Ｙ(数学座標と同じ方向のもの)：", 36},
      {kRotationNote, u8"上記の座標を中心に回転(反時計回り)", 34},
      {kAskAngle, u8"回転角度　°：", 14},
      {kAskScaleX, u8"縮小・拡大　Ｘ　", 16},
      {kAskScaleY, u8"縮小・拡大　Ｙ　", 16},
      {kOpeningFiles, u8"ファイルオープン", 16},
      {kHeaderStart, u8"ヘッダー部分処理開始", 20},
      {kDataStart, u8"データ処理開始", 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromCp932(c.bytes), Utf8(c.readable));
    // The length counts code page 932 bytes, not characters: the four double-byte characters of
    // the first title give 8.
    EXPECT_EQ(c.bytes.size(), c.length) << Utf8(c.readable);
  }
}

}  // namespace
}  // namespace geoshift
