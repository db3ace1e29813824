#include "drawing/map_lines.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "conversion/driver_state.h"
#include "driver/conversion_driver.h"
#include "files/line_scan.h"
#include "host/file_system.h"
#include "text/text_ops.h"

namespace geoshift {

namespace {

constexpr size_t kBlock = 1 << 20;
// A range is read in smaller blocks: a process reads a few of them, many processes for a map.
constexpr size_t kRangeBlock = 64 << 10;

// The end of the line that starts bytes: the first CR or LF (FindLineControl also stops at
// 0x00 and 0x1A, which are text here), or the end of bytes when none is in it.
size_t LineEnd(const char* bytes, size_t count) {
  size_t at = 0;
  for (;;) {
    at += FindLineControl(bytes + at, count - at);
    if (at == count || bytes[at] == '\n' || bytes[at] == '\r') return at;
    ++at;
  }
}

// Hands the whole lines of bytes to take(line, start), start where the line begins in bytes,
// until take refuses one (returns false: stopped is set); returns how many bytes were handed
// over, line ends included, or where the refused line begins. A CR at the very end may be the
// first half of a CR LF: it waits for the next block unless this is the last.
template <typename Take>
[[gnu::always_inline]] inline size_t TakeLinesTo(const char* bytes, size_t count, bool last,
                                                 Take&& take, bool& stopped) {
  size_t at = 0;
  while (at < count) {
    const size_t end = at + LineEnd(bytes + at, count - at);
    if (end == count) {
      if (!last) return at;
      if (!take(std::string_view(bytes + at, end - at), at)) {
        stopped = true;
        return at;
      }
      return count;
    }
    if (bytes[end] == '\r' && end + 1 == count && !last) return at;
    if (!take(std::string_view(bytes + at, end - at), at)) {
      stopped = true;
      return at;
    }
    at = end + 1;
    if (bytes[end] == '\r' && at < count && bytes[at] == '\n') ++at;
  }
  return at;
}

// The room of a block's buffer, which holds a line begun in the block before in its first held
// bytes: doubled when that line fills it (a line longer than a block). Zeros after the room,
// so that every line, the last of the file too, has its padding.
size_t BlockRoom(std::vector<char>& buffer, size_t held) {
  const size_t room = buffer.size() - MapShapeReader::kLinePadding;
  if (held < room) return room;
  buffer.resize(2 * room + MapShapeReader::kLinePadding, '\0');
  return 2 * room;
}

size_t TakeLines(const char* bytes, size_t count, bool last, MapShapeReader& reader) {
  bool stopped = false;
  return TakeLinesTo(
      bytes, count, last,
      [&reader](std::string_view line, size_t) {
        reader.Take(line);
        return true;
      },
      stopped);
}

// Hands take(line, start), start where the line begins in the file, the lines of the file
// from offset (a line's start, or with skipFirst within the line skipped) until take refuses
// one or the file ends, read at offsets block by block. Returns 0 or the host error.
template <typename Take>
int ScanLinesAt(FileHandle handle, uint64_t size, uint64_t offset, bool skipFirst, Take&& take) {
  FileSystem& files = TheFileSystem();
  std::vector<char> buffer(kRangeBlock + MapShapeReader::kLinePadding, '\0');
  size_t held = 0;         // bytes of a line begun in the block before
  uint64_t base = offset;  // where the buffer's first byte stands in the file
  bool stopped = false;
  for (;;) {
    const size_t room = BlockRoom(buffer, held);
    size_t got = 0;
    const uint64_t readAt = base + held;
    const size_t want =
        readAt >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(room - held, size - readAt));
    if (want > 0) {
      if (const int error = files.ReadAt(handle, readAt, buffer.data() + held, want, got)) {
        return error;
      }
    }
    const size_t count = held + got;
    const bool last = got == 0;
    std::memset(buffer.data() + count, 0, MapShapeReader::kLinePadding);
    const size_t taken = TakeLinesTo(
        buffer.data(), count, last,
        [&](std::string_view line, size_t start) {
          if (skipFirst) {
            skipFirst = false;
            return true;
          }
          return take(line, base + start);
        },
        stopped);
    if (last || stopped) return 0;
    held = count - taken;
    std::memmove(buffer.data(), buffer.data() + taken, held);
    base += taken;
  }
}

// Whether a line's first word is the keyword of one of the seven kinds: a guess at where an
// object begins, which the reader's state then confirms or not.
bool IsObjectLine(std::string_view line) {
  const std::string_view word = FirstWordOf(line);
  // Most lines are points: no keyword begins with a digit or a sign.
  if (word.empty() || (word[0] >= '0' && word[0] <= '9') || word[0] == '-') return false;
  for (size_t kind = 0; kind < kAlwaysMovedKinds; ++kind) {
    if (IsKeywordInAnyCase(word, ObjectKindName(kind))) return true;
  }
  return false;
}

}  // namespace

void ReadMapText(std::string_view text, MapShapeReader& reader) {
  // Zeros after the text: no line ends in a digit that the padding would continue.
  std::string padded(text);
  padded.append(MapShapeReader::kLinePadding, '\0');
  TakeLines(padded.data(), text.size(), true, reader);
}

int ReadMapLines(const std::string& hostPath, MapShapeReader& reader) {
  FileSystem& files = TheFileSystem();
  FileHandle handle = -1;
  if (const int error = files.OpenForReading(hostPath, handle)) return error;
  uint64_t size = 0;
  if (files.Size(handle, size) == 0) reader.ReserveFor(size);
  // Zeros after the block's room, so that every line, the last of the file too, has its
  // padding.
  std::vector<char> buffer(kBlock + MapShapeReader::kLinePadding, '\0');
  size_t held = 0;  // bytes of a line begun in the block before
  int error = 0;
  for (;;) {
    const size_t room = BlockRoom(buffer, held);
    size_t got = 0;
    error = files.Read(handle, buffer.data() + held, room - held, got);
    if (error != 0) break;
    const size_t count = held + got;
    const bool last = got == 0;
    // What an earlier block left past the bytes read is no padding.
    std::memset(buffer.data() + count, 0, MapShapeReader::kLinePadding);
    const size_t taken = TakeLines(buffer.data(), count, last, reader);
    if (last) break;
    held = count - taken;
    std::memmove(buffer.data(), buffer.data() + taken, held);
  }
  files.Close(handle);
  return error;
}

int ObjectLineAtOrAfter(FileHandle handle, uint64_t size, uint64_t from, uint64_t before,
                        uint64_t& at) {
  at = size;
  if (from >= size) return 0;
  return ScanLinesAt(handle, size, from == 0 ? 0 : from - 1, from != 0,
                     [&at, before](std::string_view line, uint64_t start) {
                       if (start >= before) return false;
                       if (!IsObjectLine(line)) return true;
                       at = start;
                       return false;
                     });
}

int ReadMapLinesBetween(FileHandle handle, uint64_t size, uint64_t from, uint64_t stopFrom,
                        MapShapeReader& reader, uint64_t& end) {
  end = size;
  if (from >= size) return 0;
  return ScanLinesAt(handle, size, from, false, [&](std::string_view line, uint64_t start) {
    if (start >= stopFrom && IsObjectLine(line)) {
      end = start;
      return false;
    }
    reader.Take(line);
    return true;
  });
}

}  // namespace geoshift
