#ifndef GEOSHIFT_PARALLEL_CHUNK_RESULT_H_
#define GEOSHIFT_PARALLEL_CHUNK_RESULT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/driver_state.h"
#include "conversion/written_extent.h"

namespace geoshift {

// No run of point lines, and no stretch of objects.
inline constexpr uint64_t kNoStretch = UINT64_MAX;

// The runs of point lines a result holds at most before its objects, and after them.
inline constexpr size_t kPointRunsPerPart = 4;

// A run of point lines a chunk converted as the lines of a point list: from start, `lines`
// lines up to stop, whose output (one line each) is the outputBytes bytes from outputFrom
// of the chunk's output.
struct PointRunReport {
  uint64_t start = kNoStretch;
  uint64_t stop = 0;
  uint64_t lines = 0;
  uint64_t outputFrom = 0;
  uint64_t outputBytes = 0;
  CoordinateExtent written;  // the extent of its coordinates
  CoordinateExtent read;     // and of them as read (gathered for --json only)
};

// The extents of a stretch's coordinates, written and as read.
struct ChunkExtents {
  CoordinateExtent written;
  CoordinateExtent read;
};

// What a chunk process tells its parent about the stretch of the map it converted, in parts
// in the order of the map: runs of point lines from the chunk's start (the lines that follow
// it in a list, if it lies in one, and those of the lists after it, each after its count
// line), a stretch of objects from an object's keyword line, converted by the data loop from
// one end test to another, and the runs of point lines of the lists of the object the data
// loop was converting at the chunk's end, up to there (unused runs have no start). For
// the objects: where they began and where the data loop stopped, what it counted, whether
// it ended cleanly; the bytes the conversion gave channel 2 and the console.
struct ChunkReport {
  uint64_t start = kNoStretch;  // the read position where its data loop began; kNoStretch
                                // when no objects were converted
  uint64_t stop = 0;            // the read position of the end test that ended it
  uint64_t lines = 0;           // the lines it read from channel 1
  // 1: it ended at its own end test with nothing raised; 2: the same, at an end test
  // before the one where its process stopped, inside an object (the process then leaves
  // the object and goes on with the lane's next chunk).
  uint32_t clean = 0;
  uint32_t startColumn = 0;  // channel 2's column when it began
  // How many bytes of output the chunk's shared slot holds; 0 when they are in the message.
  uint64_t slotBytes = 0;
  uint64_t outputFrom = 0;  // the objects' output in the chunk's
  uint64_t outputBytes = 0;
  ObjectCounts objectCounts{};
  decltype(UnmovedLines::counts) unmoved{};
  std::array<PointRunReport, kPointRunsPerPart> leading{};
  std::array<PointRunReport, kPointRunsPerPart> trailing{};
  // The extent of the coordinates it wrote, and of them as read (gathered for --json only).
  CoordinateExtent written;
  CoordinateExtent read;
};

struct ChunkResult {
  ChunkReport report;
  std::string output;                     // for channel 2, in order, unless in the slot
  std::vector<std::string> consoleItems;  // each item the objects printed to the console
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
