#include "host/charset.h"

#include <algorithm>

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <array>
#include <cerrno>

namespace geoshift {

namespace {

constexpr char kCp932[] = "CP932";
constexpr char kUtf8[] = "UTF-8";

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

bool IsUtf8Name(std::string_view name) {
  return strcasecmp(std::string(name).c_str(), "UTF-8") == 0 ||
         strcasecmp(std::string(name).c_str(), "UTF8") == 0;
}

bool IsCp932TrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

std::optional<std::string> ConvertWhole(const std::string& from, const std::string& to,
                                        std::string_view text) {
  CharsetStream stream(from, to, "");
  std::string out;
  stream.Convert(text, out);
  stream.Finish(out);
  if (stream.TakeRefused() != 0) return std::nullopt;
  return out;
}

}  // namespace

std::string LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

bool LocaleIsUtf8() { return IsUtf8Name(LocaleCodeset()); }

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
  return ConvertWhole(kCp932, kUtf8, cp932);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  return ConvertWhole(kUtf8, kCp932, utf8);
}

std::optional<std::string> Cp932ToLocale(std::string_view cp932) {
  return ConvertWhole(kCp932, LocaleCodeset(), cp932);
}

std::optional<std::string> LocaleToCp932(std::string_view text) {
  return ConvertWhole(LocaleCodeset(), kCp932, text);
}

// See docs/behaviour.md, "Standard error is in the locale's character set".
std::string Cp932ToLocaleReadable(std::string_view cp932) {
  CharsetStream toLocale(kCp932, LocaleCodeset(), "?");
  std::string shown;
  toLocale.Convert(cp932, shown);
  toLocale.Finish(shown);
  return shown;
}

int Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // a continuation byte, or a byte no UTF-8 text contains
}

std::optional<char32_t> Cp932CharToCodePoint(uint8_t first, uint8_t second) {
  // One table row per first byte, filled on first use: the console draws its grid cell by
  // cell, and one iconv call per cell at every repaint would be wasteful.
  static constexpr char32_t kNone = 0xFFFFFFFF;
  static constexpr char32_t kUnfilled = 0xFFFFFFFE;
  static std::array<std::array<char32_t, 256>, 256>* rows = [] {
    auto* table = new std::array<std::array<char32_t, 256>, 256>;
    for (auto& row : *table) row.fill(kUnfilled);
    return table;
  }();
  static iconv_t cd = iconv_open("UTF-32LE", kCp932);
  if (cd == kNoConverter) return std::nullopt;

  const bool pair = IsCp932LeadByte(first);
  auto& row = (*rows)[pair ? first : 0];
  char32_t& slot = row[pair ? second : first];
  if (slot == kUnfilled) {
    char in[2] = {static_cast<char>(first), static_cast<char>(second)};
    unsigned char out[8];
    char* inp = in;
    size_t inLeft = pair ? 2 : 1;
    char* outp = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    if (r == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) {
      slot = kNone;
    } else {
      slot = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }
  }
  if (slot == kNone) return std::nullopt;
  return slot;
}

CharsetStream::CharsetStream(std::string from, std::string to, std::string replacement)
    : from_(std::move(from)), replacement_(std::move(replacement)) {
  iconv_t cd = iconv_open(to.c_str(), from_.c_str());
  cd_ = cd == kNoConverter ? nullptr : cd;
  const auto asciiBased = [](const std::string& name) {
    return IsUtf8Name(name) || strcasecmp(name.c_str(), kCp932) == 0;
  };
  asciiUnchanged_ = asciiBased(from_) && asciiBased(to);
}

namespace {
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

CharsetStream::~CharsetStream() {
  if (cd_ != nullptr) iconv_close(static_cast<iconv_t>(cd_));
}

int CharsetStream::TakeRefused() {
  int n = refused_;
  refused_ = 0;
  return n;
}

// How many bytes of a character that failed to convert to skip: the whole character when
// its form can be told, so that one refused character gives one replacement.
size_t CharsetStream::MalformedLength(std::string_view rest) const {
  const auto b = static_cast<uint8_t>(rest[0]);
  if (IsUtf8Name(from_)) {
    const size_t want = static_cast<size_t>(Utf8SequenceLength(b));
    size_t n = 1;
    while (n < want && n < rest.size() && (static_cast<uint8_t>(rest[n]) & 0xC0) == 0x80) ++n;
    return n;
  }
  if (strcasecmp(from_.c_str(), kCp932) == 0 && IsCp932LeadByte(b) && rest.size() > 1 &&
      IsCp932TrailByte(static_cast<uint8_t>(rest[1]))) {
    return 2;
  }
  return 1;
}

void CharsetStream::Convert(std::string_view in, std::string& out) {
  // Most of what the console shows (the objects' keywords, numbers) is ASCII: iconv for
  // each piece of it would cost more than the rest of the console's work.
  if (cd_ == nullptr || (asciiUnchanged_ && held_.empty() && IsAscii(in))) {
    out.append(in);
    return;
  }
  std::string joined;
  if (!held_.empty()) {
    joined = held_;
    joined.append(in);
    held_.clear();
    in = joined;
  }
  auto cd = static_cast<iconv_t>(cd_);
  char* inp = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  while (inLeft > 0) {
    // Converted straight into the end of out: a code page 932 byte never takes more than
    // three bytes of UTF-8, nor more than four of any other codeset.
    const size_t start = out.size();
    out.resize(start + inLeft * 4 + 16);
    char* outp = out.data() + start;
    size_t outLeft = out.size() - start;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    const int err = errno;
    out.resize(out.size() - outLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    if (err == EINVAL) {  // an incomplete character ends the piece
      held_.assign(inp, inLeft);
      break;
    }
    // EILSEQ: a character the target lacks, or malformed input.
    const size_t skip = MalformedLength(std::string_view(inp, inLeft));
    out.append(replacement_);
    ++refused_;
    inp += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

void CharsetStream::Finish(std::string& out) {
  if (!held_.empty()) {
    held_.clear();
    out.append(replacement_);
    ++refused_;
  }
  if (cd_ != nullptr) iconv(static_cast<iconv_t>(cd_), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace geoshift
