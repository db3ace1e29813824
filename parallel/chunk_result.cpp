/*
 * Packs a chunk's result into one message and unpacks it by walking the same order with a single
 * offset. Numbers and the report travel in the machine's own byte layout, so both ends must share
 * it. Decoded texts are views, so the message's bytes must outlive them.
 */
#include "parallel/chunk_result.h"

#include <cstring>
#include <type_traits>

namespace geoshift {

namespace {

// The report is copied as raw bytes, so a member such as a string must not compile.
static_assert(std::is_trivially_copyable_v<ChunkReport>);

void AppendWord(std::string& bytes, uint64_t word) {
  bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
}

// Reads a word at offset; false when the bytes end first.
bool TakeWord(std::string_view bytes, size_t& offset, uint64_t& word) {
  // The offset never passes the end, so this subtraction cannot wrap.
  if (bytes.size() - offset < sizeof word) return false;
  std::memcpy(&word, bytes.data() + offset, sizeof word);
  offset += sizeof word;
  return true;
}

bool TakeText(std::string_view bytes, size_t& offset, std::string_view& text) {
  uint64_t length = 0;
  // Comparing with the bytes left, not adding length to offset, keeps a huge length from
  // overflowing.
  if (!TakeWord(bytes, offset, length) || bytes.size() - offset < length) return false;
  text = bytes.substr(offset, static_cast<size_t>(length));
  offset += static_cast<size_t>(length);
  return true;
}

}  // namespace

std::string EncodeChunkResult(const ChunkResult& result) {
  std::string bytes;
  AppendWord(bytes, 0);  // the length, filled in below
  bytes.append(reinterpret_cast<const char*>(&result.report), sizeof result.report);
  AppendWord(bytes, result.output.size());
  bytes.append(result.output);
  AppendWord(bytes, result.consoleItems.size());
  for (const std::string& item : result.consoleItems) {
    AppendWord(bytes, item.size());
    bytes.append(item);
  }
  // The length counts its own 8 bytes, as the decoder's size comparison expects.
  const uint64_t length = bytes.size();
  std::memcpy(bytes.data(), &length, sizeof length);
  return bytes;
}

uint64_t ChunkMessageLength(const char* first8) {
  uint64_t length = 0;
  std::memcpy(&length, first8, sizeof length);
  return length;
}

// On false, result may already be partly filled.
bool DecodeChunkResult(std::string_view message, ChunkResultView& result) {
  size_t offset = 0;
  uint64_t length = 0;
  if (!TakeWord(message, offset, length) || message.size() != length) return false;
  if (message.size() - offset < sizeof result.report) return false;
  std::memcpy(&result.report, message.data() + offset, sizeof result.report);
  offset += sizeof result.report;
  if (!TakeText(message, offset, result.output)) return false;
  uint64_t items = 0;
  if (!TakeWord(message, offset, items)) return false;
  result.consoleItems.clear();
  for (uint64_t i = 0; i < items; ++i) {
    std::string_view item;
    if (!TakeText(message, offset, item)) return false;
    result.consoleItems.push_back(item);
  }
  // Bytes left over after the last item also make the message invalid.
  return offset == message.size();
}

}  // namespace geoshift
