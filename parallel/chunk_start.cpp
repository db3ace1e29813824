#include "parallel/chunk_start.h"

#include <algorithm>
#include <string>

#include "files/channels.h"
#include "text/text_ops.h"

namespace geoshift {

namespace {

// More than the reader's longest line (32767 bytes).
constexpr uint64_t kLookedAtLineBytes = 32768;

// The seven, and Multipoint, whose list chunks cut where its points are moved (so that a
// map of multipoints has its objects begin at one); where its lines are copied unmoved, the
// data loop copies its keyword line at an end test like any other line.
constexpr std::string_view kObjectKeywords[] = {"region", "pline",   "line", "point",
                                                "arc",    "ellipse", "text", "multipoint"};

}  // namespace

bool BeginsWithObjectKeyword(std::string_view line) {
  const std::string_view word = FirstWordOf(line);
  for (std::string_view keyword : kObjectKeywords) {
    if (IsKeywordInAnyCase(word, keyword)) return true;
  }
  return false;
}

std::optional<uint64_t> ChunkStartNear(uint16_t channel, uint64_t from, uint64_t searchBytes) {
  const uint64_t size = ChannelInputSize(channel);
  if (from >= size) return size;
  // A reader that was let read to the limit may have cut a line short there: what it found
  // counts only short of the limit's last byte.
  const uint64_t limit = std::min(size, from + searchBytes + 2 * kLookedAtLineBytes);
  const uint64_t trusted = limit == size ? size : limit - 1;
  struct Restore {
    uint16_t channel;
    uint64_t size;
    ~Restore() { LimitInputSize(channel, size); }
  } restore{channel, size};
  LimitInputSize(channel, limit);
  std::string line;
  RestartInputAt(channel, from == 0 ? 0 : from - 1);
  if (from != 0) {
    if (AtEndOfFile(channel) != 0) return size;
    ReadLine(channel, line);
  }
  const uint64_t firstStart = ChannelReadOffset(channel);
  if (firstStart >= trusted)
    return firstStart >= size ? std::optional<uint64_t>(size) : std::nullopt;
  for (;;) {
    const uint64_t at = ChannelReadOffset(channel);
    if (at - firstStart > searchBytes || at >= trusted || AtEndOfFile(channel) != 0) {
      return firstStart;
    }
    ReadLine(channel, line);
    if (limit != size && ChannelReadOffset(channel) >= trusted) return firstStart;
    if (BeginsWithObjectKeyword(line)) return at;
  }
}

}  // namespace geoshift
