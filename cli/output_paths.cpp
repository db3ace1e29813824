#include "cli/output_paths.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "host/charset.h"
#include "text/text_ops.h"

namespace geoshift {

namespace {

constexpr std::string_view kMapExtension = ".mif";

// The last part of a typed name: after its last '/' or '\' that is no second byte of a
// double-byte character, as the host separates a typed name's folders.
std::string_view LastPart(std::string_view typed) {
  size_t start = 0;
  for (size_t i = 0; i < typed.size(); ++i) {
    const auto byte = static_cast<uint8_t>(typed[i]);
    if (IsCp932LeadByte(byte)) {
      ++i;
    } else if (byte == '/' || byte == '\\') {
      start = i + 1;
    }
  }
  return typed.substr(start);
}

}  // namespace

ChosenOutput OutputOf(const MapArgument& map, std::string_view output, bool folder, bool utf8) {
  ChosenOutput chosen;
  const std::optional<std::string> typed = utf8 ? Utf8ToCp932(output) : std::string(output);
  if (!typed) {
    chosen.refusal = "an output name code page 932 cannot spell";
    return chosen;
  }
  if (folder) {
    const bool separated = LastPart(*typed).empty();
    chosen.base = *typed + (separated ? "" : "/") + std::string(LastPart(map.base));
    return chosen;
  }
  chosen.base = *typed;
  if (EndsWithKeywordInAnyCase(chosen.base, kMapExtension)) {
    chosen.suffix = chosen.base.substr(chosen.base.size() - kMapExtension.size());
    chosen.base.resize(chosen.base.size() - kMapExtension.size());
  }
  if (LastPart(chosen.base).empty()) chosen.refusal = "an output name that names no file";
  return chosen;
}

std::optional<std::pair<size_t, size_t>> FirstSharedOutput(const std::vector<MapArgument>& maps) {
  // A delivery may hold thousands of maps: each name is looked up once.
  std::unordered_map<std::string_view, size_t> firstOfName;
  for (size_t i = 0; i < maps.size(); ++i) {
    if (!maps[i].refusal.empty()) continue;
    const auto [first, added] = firstOfName.try_emplace(LastPart(maps[i].base), i);
    if (!added) return std::pair(first->second, i);
  }
  return std::nullopt;
}

}  // namespace geoshift
