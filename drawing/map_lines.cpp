#include "drawing/map_lines.h"

#include <cstring>
#include <vector>

#include "files/line_scan.h"
#include "host/file_system.h"

namespace geoshift {

namespace {

constexpr size_t kBlock = 1 << 20;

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

// Hands over the whole lines of bytes; returns how many bytes they took, line ends included.
// A CR at the very end may be the first half of a CR LF: it waits for the next block unless
// this is the last.
size_t TakeLines(const char* bytes, size_t count, bool last, MapShapeReader& reader) {
  size_t at = 0;
  while (at < count) {
    const size_t end = at + LineEnd(bytes + at, count - at);
    if (end == count) {
      if (!last) return at;
      reader.Take(std::string_view(bytes + at, end - at));
      return count;
    }
    if (bytes[end] == '\r' && end + 1 == count && !last) return at;
    reader.Take(std::string_view(bytes + at, end - at));
    at = end + 1;
    if (bytes[end] == '\r' && at < count && bytes[at] == '\n') ++at;
  }
  return at;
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
    size_t room = buffer.size() - MapShapeReader::kLinePadding;
    if (held == room) {  // a line longer than a block
      buffer.resize(2 * room + MapShapeReader::kLinePadding, '\0');
      room *= 2;
    }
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

}  // namespace geoshift
