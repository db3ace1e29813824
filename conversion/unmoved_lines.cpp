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
// " (--all-objects / MoveAllObjects=1 で移動)": "moved with" the command line's option or
// the dialogue's setting.
constexpr std::string_view kMovedBy =
    " (--all-objects / MoveAllObjects=1 \x82\xc5\x88\xda\x93\xae)";

}  // namespace

void CountUnmovedLine(UnmovedLines& unmoved, std::string_view line) {
  const std::string_view word = FirstWordOf(line);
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
         kinds + std::string(kMovedBy) + "\n";
}

}  // namespace geoshift
