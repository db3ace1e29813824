#include "conversion/unmoved_lines.h"

namespace geoshift {

namespace {

constexpr std::array<std::string_view, 5> kKinds = {"Rect", "Roundrect", "Multipoint", "Collection",
                                                    "Center"};

// 座標を変換せずに写した行 ("lines copied without converting their coordinates").
constexpr std::string_view kCopiedUnmoved =
    "\x8d\xc0\x95\x57\x82\xf0\x95\xcf\x8a\xb7\x82\xb9\x82\xb8\x82\xc9\x8e\xca\x82\xb5\x82\xbd"
    "\x8d\x73";  // 24 bytes

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

void CountUnmovedLine(UnmovedLines& unmoved, std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string_view word = line.substr(start, end - start);
  for (size_t kind = 0; kind < kKinds.size(); ++kind) {
    if (SameWord(word, kKinds[kind])) {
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
  return std::string(mapName) + ": " + std::string(kCopiedUnmoved) + ": " + kinds + "\n";
}

}  // namespace geoshift
