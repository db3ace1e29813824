#include "parallel/chunked_conversion.h"

#include <optional>

#include "parallel/chunk_acceptance.h"
#include "parallel/chunk_plan.h"
#include "parallel/chunk_process.h"

// How a chunk's result can stand for the sequential run, and why it is only ever taken
// where it does.
//
// At the data loop's first end test the main process forks one forker per worker; each
// forker forks from that unchanging state a chunk process for its chunks (every workers-th
// one, its lane), which converts them one after the other. For each chunk the process puts
// channel 1's read position at the chunk's start s (found by ChunkStartNear, a guess),
// forgets the output gathered before, and goes on in the same data loop, with the same
// handlers, over the same file, from the end test at s with no line held. It stops at the
// first end test at or past the chunk's end e (or the map's end) where no line is held,
// reports the output and console items of that run, its counts, its line count and the
// position q where it stopped, and from that end test goes on to the lane's next chunk in
// the same way. Its channel reads the file only up to a limit a chunk past e. It reports
// nothing usable (it is not clean) when anything was raised, when it came to the limit's
// last byte, or when it printed to the console anything other than items within a line; a
// process whose chunk was not clean ends there (unless no start was found for it, so that
// it converted nothing), and its forker forks a new one, from its own unchanging state, for
// the lane's next chunk.
//
// The output of a chunk is written into the chunk's slot in memory shared with the main
// process, which hands it over from there (one that does not fit its slot comes in the
// message). Chunk k has slot k modulo the ring's slots, a multiple of the workers, so the
// chunk that has the slot next is the same lane's, written by the same process after it
// finished chunk k (or by one forked after that process ended); and it writes the slot only
// once the main process has moved past chunk k, taking or passing it. So the bytes handed
// over are the ones the chunk process wrote.
//
// The main process takes the result of chunk k only when its own data loop is at an end test
// with no line held and its read position is exactly s(k) (and channel 2's column is the one
// the chunk began with). Claim: every byte then handed over is the byte the sequential run
// would write, and afterwards the main process is where the sequential run would be.
// By induction over the end tests at which results are taken:
// - Before the first one the main process has run the data loop itself, so it is where the
//   sequential run is.
// - At an end test where it is as the sequential run, at position s(k) with no line held,
//   the sequential run goes on from exactly the state the chunk process started in: the data
//   loop's next step depends only on the read position, the held line (none), the file's
//   bytes and the run's settings, which a fork copies and no conversion changes; every other
//   value the handlers use is set within the object that uses it, and the counts only add
//   up. That holds as much for a chunk process at the end test that ended its lane's chunk
//   before (a clean one) as for one just forked. The channel reader is the same, reading the
//   same bytes. The limit changes nothing in a clean run: the reader looks at no byte past
//   where it then stands (the byte after a carriage return is taken only when it is the line
//   feed), and the end test looks at the byte where it stands only when that is the last
//   one; a run that stopped short of the limit's last byte therefore never looked at a byte
//   the limit hid or at the limit itself. So the chunk process is the sequential run from
//   s(k), up to its end test at q. A raised error would have been the sequential run's too,
//   so such a result is never taken; the main process then runs the data loop itself, which
//   raises it for real.
// - Taking the result hands over the same output bytes through the ordinary output path,
//   prints the same console items through the ordinary print (which places them on the
//   console as the sequential run would, from the console's real column), adds the counts and
//   the lines, and puts the read position at q: the sequential run's state at its end test
//   at q, with no line held. So the induction goes on from q.
// Where no result starts at its position the main process simply runs the data loop, which is
// the sequential run. Every guess (a chunk's start, its end) only decides how much of the
// work is used; none decides a byte.

namespace geoshift {

namespace {

// Everything a chunked conversion keeps between the data loop's end tests, in whichever
// part this process plays: undecided until the first end test, then the main process's or
// a chunk process's (a forker never returns to the data loop).
class ChunkedConversion {
 public:
  void SetWorkers(unsigned workers) { workersWanted_ = workers; }
  void Prepare();
  // False once the data loop goes on alone.
  bool AtEndTest(ConversionState& state);

 private:
  enum class Phase { kUndecided, kMain, kChunkProcess };

  unsigned workersWanted_ = 0;
  Phase phase_ = Phase::kUndecided;
  ChunkAcceptance main_;
  ChunkProcess chunkProcess_;
};

void ChunkedConversion::Prepare() {
  if (phase_ == Phase::kMain) main_.End();
  phase_ = Phase::kUndecided;
}

bool ChunkedConversion::AtEndTest(ConversionState& state) {
  switch (phase_) {
    case Phase::kUndecided: {
      const std::optional<ChunkPlan> plan = PlanChunks(workersWanted_, state);
      if (!plan) return false;
      switch (main_.Start(*plan, state, chunkProcess_)) {
        case ChunkRole::kAlone:
          return false;
        case ChunkRole::kMain:
          phase_ = Phase::kMain;
          return main_.AtEndTest(state);
        case ChunkRole::kChunkProcess:
          phase_ = Phase::kChunkProcess;
          chunkProcess_.AtEndTest(state);
          return true;
      }
      return false;
    }
    case Phase::kMain:
      return main_.AtEndTest(state);
    case Phase::kChunkProcess:
      chunkProcess_.AtEndTest(state);
      return true;
  }
  return false;
}

// The one chunked conversion of this process, owned by the entry points below: the data
// loop's hook reaches it through them.
ChunkedConversion& TheChunkedConversion() {
  static ChunkedConversion conversion;
  return conversion;
}

}  // namespace

void SetChunkWorkers(unsigned workers) { TheChunkedConversion().SetWorkers(workers); }

void PrepareChunkedConversion() {
  TheChunkedConversion().Prepare();
  chunk_detail::engaged = true;
}

void chunk_detail::TakeChunksAtEndTest(ConversionState& state) {
  engaged = TheChunkedConversion().AtEndTest(state);
}

}  // namespace geoshift
