#include "conversion/unmoved_lines.h"

#include "text/escaped_names.h"
#include "text/text_ops.h"

namespace geoshift {

namespace {

constexpr std::array<std::string_view, 6> kKinds = {"Rect",       "Roundrect", "Multipoint",
                                                    "Collection", "Center",    "Label"};

// 座標を変換せずに写した行 ("lines copied without converting their coordinates").
constexpr std::string_view kCopiedUnmoved =
    "\x8d\xc0\x95\x57\x82\xf0\x95\xcf\x8a\xb7\x82\xb9\x82\xb8\x82\xc9\x8e\xca\x82\xb5\x82\xbd"
    "\x8d\x73";  // 24 bytes
// The kinds' first letters in either case, one bit each: every copied line is counted, and
// most are styles (Pen, Brush, Symbol, Font) that one test of their first letter turns away.
constexpr uint32_t kKindInitials = [] {
  uint32_t initials = 0;
  for (const std::string_view kind : kKinds) initials |= uint32_t{1} << ((kind[0] | 0x20) - 'a');
  return initials;
}();

bool MayBeAKind(std::string_view word) {
  if (word.empty()) return false;
  const unsigned letter = static_cast<unsigned char>(word[0] | 0x20) - 'a';
  return letter < 26 && (kKindInitials >> letter & 1) != 0;
}

}  // namespace

void CountUnmovedLine(UnmovedLines& unmoved, std::string_view line) {
  const std::string_view word = FirstWordOf(line);
  if (!MayBeAKind(word)) return;
  for (size_t kind = 0; kind < kKinds.size(); ++kind) {
    if (IsKeywordInAnyCase(word, kKinds[kind])) {
      ++unmoved.counts[kind];
      return;
    }
  }
}

std::string UnmovedLinesNote(const UnmovedLines& unmoved, std::string_view mapName) {
  std::string kinds;
  for (size_t kind = 0; kind < kKinds.size(); ++kind) {
    if (unmoved.counts[kind] == 0) continue;
    if (!kinds.empty()) kinds += ", ";
    kinds += kKinds[kind];
    kinds += ' ';
    kinds += std::to_string(unmoved.counts[kind]);
  }
  if (kinds.empty()) return {};
  // See docs/behaviour.md, "Names on standard error show their control bytes escaped".
  return EscapedName(mapName, ShownCharset::kCp932) + ": " + std::string(kCopiedUnmoved) + ": " +
         kinds + std::string(kMovedByTheOption) + "\n";
}

}  // namespace geoshift
