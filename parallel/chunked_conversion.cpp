#include "parallel/chunked_conversion.h"

#include <optional>

#include "parallel/chunk_acceptance.h"
#include "parallel/chunk_plan.h"
#include "parallel/chunk_process.h"

// Why a chunked run writes exactly the bytes of the run on one processor.
//
// At the data loop's first end test the main process forks one forker per worker; each
// forker forks from that unchanging state a chunk process for its lane (every workers-th
// chunk), which converts the lane's chunks one after the other in the same data loop, with
// the same handlers, over the same file. Chunk k starts at s(k), found by ChunkStartNear (a
// guess), and its process stops at the first end test at or past the chunk's end (also a
// guess) where no line is held, at q(k). The parts keep these invariants, each cited where
// it is kept:
//
// I1 The slot's turn. Chunk k's process writes slot k modulo the ring's slots only once the
//    main process is done with (has taken or passed) the chunk a ring before it, and the main
//    process reads a slot for chunk k only until it is done with k. So the bytes it hands
//    over from a slot are the ones chunk k's process wrote. (The ring's slots are a multiple
//    of the workers, so the chunk that has a slot next is the same lane's.)
// I2 A chunk begins as the sequential run stands. A chunk process begins a chunk only at an
//    end test with no line held, where the sequential run would stand at that point: just
//    forked from the main process's, or at the end of the lane's chunk before, which was
//    clean. It puts the read position at s(k), holds no line, forgets the output gathered
//    before and the extents of the coordinates read and written before, and notes the counts, the
//    lines and channel 2's column. The data loop's next step
//    depends only on the read position, the held line (none), the file's bytes and the run's
//    settings, which a fork copies and no conversion changes; every other value the handlers
//    use is set within the object that uses it, and the counts and the extents only grow.
// I3 A clean result is the sequential run's from s(k) to q(k). A result is clean only when
//    nothing was raised (a raise ends the chunk process), its reading stopped short of the
//    last byte of its limit (a chunk past the chunk's end), channel 2 is at a line's start
//    and every console item lies within a line. The limit changes nothing in such a run: the
//    reader looks at no byte past where it stands (the byte after a carriage return is taken
//    only when it is the line feed), and the end test looks at the byte where it stands only
//    when that is the last one, so the run never looked at a byte the limit hid. A raised
//    error would have been the sequential run's too; the main process raises it for real by
//    converting the chunk itself. After a result that is not clean the chunk process ends,
//    and its forker forks a new one, from its own unchanging state, for the lane's next chunk.
// I4 Results in order. Each lane's results come through its forker's pipe in the lane's
//    order, and the main process receives the next one for the lane's next chunk: a result
//    is always the chunk's it is taken for.
// I5 A result is taken only where the main process stands: at an end test with no line held,
//    its read position exactly s(k), channel 2's column the one the chunk began with, the
//    result clean and q(k) not behind it.
// I6 Taking a result is what the sequential run does from s(k) to q(k): the same output bytes
//    through the ordinary output path, the same console items through the ordinary print
//    (which places them from the console's real column), the counts and lines added, the
//    extents of the chunk's coordinates joined to the run's (a minimum and a maximum, the same
//    in whatever pieces they are taken), and the read position put at q(k) with no line
//    held.
// I7 Guesses decide no byte. A chunk whose start was not found, or lies behind the main
//    process, or that is not clean, or whose result never came, or that cannot get its
//    memory, is converted by the main process's own data loop, which is the sequential run;
//    every guess (a chunk's start, its end) only decides how much of the work is used.
//
// Claim: every byte handed over is the byte the sequential run writes, and afterwards the
// main process is where the sequential run is. By induction over the end tests at which
// results are taken: before the first, the main process has run the data loop itself (I7).
// At an end test where it stands as the sequential run does, at s(k) with no line held, the
// result it takes is chunk k's (I4, I1), which began in the state the sequential run has
// there (I2) and is that run's from s(k) to q(k) (I3); it is taken only there (I5), and
// taking it leaves the main process at the sequential run's state at its end test at q(k)
// (I6), from where the induction goes on. Everywhere else the main process runs the data
// loop itself (I7).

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
