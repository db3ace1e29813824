#ifndef GEOSHIFT_PARALLEL_CHUNK_ACCEPTANCE_H_
#define GEOSHIFT_PARALLEL_CHUNK_ACCEPTANCE_H_

#include <cstddef>
#include <vector>

#include "conversion/driver_state.h"
#include "conversion/point_list_seam.h"
#include "host/subprocess.h"
#include "parallel/chunk_frame.h"
#include "parallel/chunk_plan.h"
#include "parallel/chunk_process.h"
#include "parallel/incoming_chunk.h"
#include "parallel/shared_chunk_slots.h"

namespace geoshift {

// Which part a process plays once chunks were started at the first end test.
enum class ChunkRole {
  kAlone,         // no chunks after all: the data loop goes on alone
  kMain,          // chunks are converted elsewhere, and this process takes their results
  kChunkProcess,  // a new chunk process, at the start of its first chunk
};

// The main process's side of a chunked conversion: it forks a forker for each lane, receives
// the results they pass on, and at each of its end tests takes the results that start
// exactly where it stands, in order; everywhere else its data loop simply goes on itself.
class ChunkAcceptance {
 public:
  // Forks the forkers of plan's lanes, from the first end test.
  ChunkRole Start(const ChunkPlan& plan, ConversionState& state, ChunkProcess& chunkProcess);
  // At each end test after that: the results that start where the data loop stands, taken.
  // False once the chunks are over (all taken or passed, or given up) and the data loop goes
  // on alone.
  bool AtEndTest(ConversionState& state);
  // At the top of each pass of a point loop with `remaining` passes left: the lines of runs
  // of point lines that start where the loop stands, taken; false in running once the chunks
  // are over.
  int32_t AtPointBoundary(ConversionState& state, const PointPass& pass, bool& running);
  // No chunk is looked at any more: the chunk processes end (at once when stopping) and
  // everything they held is let go of.
  void End(bool stopping = false);

 private:
  // A forker as the main process sees it.
  struct ForkerLink {
    Subprocess* process = nullptr;
    size_t receiving = 0;  // the chunk whose result comes next through its pipe
    bool ended = false;
  };

  // Where the data loop stands when it looks for results: at an end test, or at the top of a
  // point loop's pass with `remaining` passes left.
  struct Place {
    bool inList = false;
    int32_t remaining = 0;
    uint16_t printStatement = 0;
  };
  // The results that start where the data loop stands, taken: the lines of a list taken.
  int32_t TakeResults(ConversionState& state, Place place);
  bool TakesObjects(const ConversionState& state, const IncomingChunk& chunk, uint64_t at,
                    Place place) const;
  static bool TakesPoints(const ConversionState& state, const PointRunReport& run, Place place,
                          int32_t taken);
  void TakePoints(const PointRunReport& run, const IncomingChunk& chunk, uint16_t printStatement);
  void ServiceBetweenChunks();
  void PassChunk();
  bool StopsPaying() const;
  void ForkerEnded(ForkerLink& forker);
  void TakeOutputFromSlot(size_t k, IncomingChunk& chunk);
  bool Listened(const ForkerLink& forker) const;
  void PumpOnce(bool wait);
  bool Pump(bool wait);
  void TakeChunk(ConversionState& state, IncomingChunk& chunk);
  void MoveToNextChunk();
  void GiveUp();

  bool running_ = false;
  ChunkPlan plan_;
  std::vector<IncomingChunk> chunks_;
  std::vector<ForkerLink> forkers_;  // each lane's, named by its lane in forkerProcesses_
  SubprocessSet forkerProcesses_;
  // The chunks' output, written by the chunk processes and handed over from there.
  SharedChunkSlots slots_;
  MessageBuffers buffers_;
  size_t next_ = 0;  // the first chunk neither taken nor passed
  size_t part_ = 0;  // its first part neither taken nor passed (see ChunkReport)
  // The read position before which no point loop's pass needs to look for results.
  uint64_t watchFrom_ = 0;
  // The bytes of the map taken from chunks, and those the data loop converted itself, since
  // the chunks began.
  uint64_t takenBytes_ = 0;
  uint64_t linesAtStart_ = 0;  // the lines read when the chunks began
  uint64_t passedChunks_ = 0;
};

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CHUNK_ACCEPTANCE_H_
