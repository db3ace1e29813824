#ifndef GEOSHIFT_PARALLEL_CHUNK_RESULT_H_
#define GEOSHIFT_PARALLEL_CHUNK_RESULT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/driver_state.h"
#include "conversion/written_extent.h"

namespace geoshift {

// What a chunk process tells its parent about the stretch of the map it converted: where
// it began and where its data loop stopped, what it counted, whether it ended cleanly, and
// the bytes the conversion gave channel 2 and the console.
struct ChunkReport {
  uint64_t start = 0;        // the read position where its data loop began
  uint64_t stop = 0;         // the read position of the end test that ended it
  uint64_t lines = 0;        // the lines it read from channel 1
  uint32_t clean = 0;        // 1: it ended at its own end test with nothing raised
  uint32_t startColumn = 0;  // channel 2's column when it began
  // How many bytes of output the chunk's shared slot holds; 0 when they are in the message.
  uint64_t slotBytes = 0;
  ObjectCounts objectCounts{};
  decltype(UnmovedLines::counts) unmoved{};
  // The extent of the coordinates it wrote, and of those it read to move them.
  CoordinateExtent written;
  CoordinateExtent read;
};

struct ChunkResult {
  ChunkReport report;
  std::string output;                     // for channel 2, in order, unless in the slot
  std::vector<std::string> consoleItems;  // each item printed to the console, in order
};

// The result as one message: its length (8 bytes) first, then the report, the output and
// the console items, each with its length.
std::string EncodeChunkResult(const ChunkResult& result);
// The same as views of a message's bytes.
struct ChunkResultView {
  ChunkReport report;
  std::string_view output;
  std::vector<std::string_view> consoleItems;
};
// The length of the message whose first 8 bytes are given.
uint64_t ChunkMessageLength(const char* first8);
// Whether bytes are exactly one whole message; then result shows it.
bool DecodeChunkResult(std::string_view bytes, ChunkResultView& result);

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CHUNK_RESULT_H_
