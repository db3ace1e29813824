#ifndef GEOSHIFT_PARALLEL_CHUNK_PROCESS_H_
#define GEOSHIFT_PARALLEL_CHUNK_PROCESS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "conversion/driver_state.h"
#include "conversion/point_list_seam.h"
#include "parallel/capture_console.h"
#include "parallel/chunk_plan.h"
#include "parallel/chunk_result.h"
#include "parallel/positional_file_system.h"
#include "parallel/shared_chunk_slots.h"

namespace geoshift {

// A process forked by a forker that converts its lane's chunks one after the other, in the
// same data loop as the main process, over the same file: for each chunk it converts the
// point lines from the chunk's start (the chunk may begin inside a point list), puts the
// read position at the first object's keyword line after them, goes on to the first end
// test at or past the chunk's end, or to the first line at or past it of a long point list
// the data loop is in, sends its result to the forker and goes on at the lane's next chunk
// (from inside a list, after leaving the object unfinished). It ends after a chunk that is
// not clean, and at the lane's end.
class ChunkProcess {
 public:
  // In the new process, at the main process's end test where it was forked: from there to
  // the start of the lane's chunk k, after which the data loop goes on. fd is the pipe to
  // the forker; slots the main process's, which the fork shares.
  void Begin(const ChunkPlan& plan, SharedChunkSlots& slots, size_t k, int fd,
             ConversionState& state);
  // At each of the data loop's end tests after that.
  void AtEndTest(ConversionState& state);
  // At the top of each pass of a point loop (conversion/point_list_seam.h): takes nothing,
  // and ends the chunk there when the chunk's end lies behind and the list runs on.
  int32_t AtPointBoundary(ConversionState& state, const PointPass& pass);
  // Whether the data loop has read up to the limit of its reading, short of the map's end.
  bool PastReadingLimit() const;

 private:
  // Where the data loop stood, for the part of a result up to there.
  struct Mark {
    uint64_t offset = 0;
    uint64_t lines = 0;
    uint64_t outputBytes = 0;
    uint16_t column = 0;
    size_t consoleItems = 0;
    ObjectCounts counts{};
    UnmovedLines unmoved;
    ChunkExtents extents;  // of the objects' coordinates
  };
  Mark MarkHere(const ConversionState& state) const;
  void MarkInto(const ConversionState& state, Mark& mark) const;

  void BeginLaneChunk(size_t k, ConversionState& state);
  void StartChunk(size_t k, uint64_t start, ConversionState& state);
  PointRunReport ConvertPointRun(uint64_t start, ConversionState& state);
  uint64_t ConvertLeadingRuns(uint64_t start, ConversionState& state);
  PointRunReport RunFrom(const Mark& first, const Mark& here) const;
  static void TakeGatheredExtents(PointRunReport& run);
  void GatherIntoObjects();
  bool AtChunkEnd(const ConversionState& state) const;
  void GoOnToNextChunks(ConversionState& state);
  uint32_t SendResult(const Mark& objectsEnd, bool endedInside);
  void SendToForker(std::string_view bytes) const;
  void GiveBackLaneSlots();

  ChunkPlan plan_;
  SharedChunkSlots* slots_ = nullptr;
  int fd_ = -1;
  size_t lane_ = 0;  // its chunks are those that leave this over when divided by the workers
  size_t chunk_ = 0;
  uint64_t end_ = 0;         // where the next chunk begins
  uint64_t objectsEnd_ = 0;  // and where its objects begin
  uint64_t giveUpPast_ = 0;  // the limit of its reading
  std::array<PointRunReport, kPointRunsPerPart> leading_{};
  // The runs of the lists of the object in hand, each from its first line to its end.
  std::array<PointRunReport, kPointRunsPerPart> trailing_{};
  size_t trailingRuns_ = 0;
  bool inObjects_ = false;       // the data loop converts the chunk's objects
  Mark objectsStart_;            // where the data loop began them
  Mark lastEndTest_;             // its last end test with no line held that was marked
  uint64_t endTestLines_ = 0;    // the lines read at the last end test
  uint32_t endTestsToMark_ = 0;  // the end tests until the next mark at the latest
  Mark listStart_;               // the first line of the point list it is in
  bool inList_ = false;
  // The data loop was sent back from inside an object to its end test (LeaveObjectForNextChunk).
  bool leftObject_ = false;
  // The objects' coordinates but those of the list in hand.
  ChunkExtents objectsExtents_;
  // Where the chunk's output and console items go instead of the file and the console.
  std::optional<PositionalFileSystem> files_;
  CaptureConsole console_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CHUNK_PROCESS_H_
