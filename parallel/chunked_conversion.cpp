#include "parallel/chunked_conversion.h"

#include <optional>

#include "conversion/point_list_seam.h"
#include "parallel/chunk_acceptance.h"
#include "parallel/chunk_plan.h"
#include "parallel/chunk_process.h"

// Why a chunked run writes exactly the bytes of the run on one processor.
//
// At the data loop's first end test the main process forks one forker per worker; each
// forker forks from that unchanging state a chunk process for its lane (every workers-th
// chunk), which converts the lane's chunks one after the other in the same data loop, with
// the same handlers, over the same file. Chunk k begins at s(k), the first line that begins
// at or after its target (the first chunk at the first end test), and ends at s(k+1). Its
// result has parts, each taken or passed on its own: runs of point lines from s(k) (the lines
// that follow there in a list, if s(k) lies in one, and after a count line those of the next
// list: a guess), the objects the
// data loop converts from o(k), the first object keyword line after them (also a guess), to
// the first end test at or past o(k+1) where no line is held, at q(k), and, where the loop
// is then inside a long point list, the runs of the lists of the object in hand, the last up
// to the first line at or past s(k+1), the objects then ending at the end test before. The
// parts keep these
// invariants, each cited where it is kept:
//
// I1 The slot's turn. Chunk k's process writes slot k modulo the ring's slots only once the
//    main process is done with (has taken or passed) the chunk a ring before it, and the main
//    process reads a slot for chunk k only until it is done with k. So the bytes it hands
//    over from a slot are the ones chunk k's process wrote. (The ring's slots are a multiple
//    of the workers, so the chunk that has a slot next is the same lane's.)
// I2 A chunk's objects begin as the sequential run stands. A chunk process begins a chunk
//    only at an end test with no line held, where the sequential run would stand at that
//    point: just forked from the main process's, or at the end of the lane's chunk before,
//    which was clean. It converts the run of point lines from s(k), which counts nothing,
//    then puts the read position at o(k), where its objects begin, holds no line, forgets
//    the extents of the coordinates written and read before, and notes the output handed
//    over so far,
//    the counts, the lines and channel 2's column: the objects' part of the result is what
//    comes after. The data loop's next step
//    depends only on the read position, the held line (none), the file's bytes and the run's
//    settings, which a fork copies and no conversion changes; every other value the handlers
//    use is set within the object that uses it, and the counts and the extent only grow.
// I3 Clean objects are the sequential run's from o(k) to q(k). A result is clean only when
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
// I5 Objects are taken only where the main process stands: at an end test with no line
//    held, its read position exactly where they begin, channel 2's column the one they
//    began with, the result clean and q(k) not behind it.
// I6 Taking objects is what the sequential run does from where they begin to q(k): the same
//    output bytes through the ordinary output path, the same console items through the
//    ordinary print (which places them from the console's real column), the counts and lines
//    added, the extents of their coordinates as written and, under --json, as read joined to
//    the run's (each a minimum and a maximum, the same in whatever pieces they are taken),
//    and the read position put at q(k) with no line held.
// I7 Guesses decide no byte. A part whose start was not found, or lies behind the main
//    process, or lies where it stands in another place (objects inside a list, a run of
//    point lines at an end test), or that is not clean, or whose result never came, or that
//    cannot get its memory, is converted by the main process's own data loop, which is the
//    sequential run; every guess (a chunk's start, where its objects begin, its end, where a
//    list begins and ends) only decides how much of the work is used. So does giving the
//    chunks up when they stop paying: from there the data loop is alone.
// I8 A run of point lines is the sequential run's wherever it is taken. Each of its lines was
//    converted by a point line's steps alone (ConvertPlainPointLine, or the point loop's own
//    steps in a chunk's objects), which depend on nothing but the line's bytes and the
//    transformation and write one output line for it, from a line's start; the run has no
//    line that raised (a raise ends the chunk process with no result) and none that was read
//    up to the last byte of the reading's limit. The sequential run, at the top of a point
//    loop's pass with no line held and channel 2 at a line's start, converts the next line
//    in those same steps to the same output line (the fast path and the general steps agree)
//    whatever list and object it is in, and then stands at the top of the next pass. The main
//    process takes a run only there, where the run begins, and only with at least as many
//    passes left as the run has lines: it hands over their output through the ordinary
//    output path, joins the extents of their coordinates, written and read (gathered apart for
//    each run, and apart from the objects' for each long list of a chunk's objects) to the
//    run's, puts the read
//    position past their lines, and ends as many passes at once,
//    which leaves the loop, its counter and the statement number (the last print's) as those
//    passes leave them. Where the list has fewer passes left than the run has lines, the run
//    is not taken: its count ends the list sooner than the lines do, and the lines after the
//    list are the data loop's. A line the run does not hold (one that is not plain, that
//    would raise, or that lies past the run's end) is converted by the loop itself, which
//    raises what the sequential run raises.
// I9 A chunk that ends inside a list ends its objects at the data loop's last end test with
//    no line held before, where I3 holds as for any end test (its output, lines, counts and
//    console items are the ones it had there), and its trailing run begins at the list's
//    first line, after everything of the list's object that the main process converts
//    itself, which the list's loop converted from a state that I2 and I3 make the
//    sequential one; it is a run of point lines like any other (I8). After such a result
//    (clean 2, which also needs channel 2 at a line's start) the process leaves the object
//    unfinished: an exception from the top of the point loop's pass takes its data loop back
//    to the loop's end test, the read position's limit lifted, where it begins the lane's
//    next chunk. That end test is no place of the sequential run, but it needs to be none: at
//    an end test with no line held, which beginning a chunk makes sure of, I2's premises hold
//    (the next step depends only on the read position, the file's bytes and the settings;
//    the object left behind set nothing that another object uses before setting it itself;
//    the counts, the extent and the output are marked afresh at the chunk's start), and the
//    channel is at a line's start. After any other result it ends, and its forker forks a
//    new one for the lane's next chunk.
// I10 Stops. A part is handed over whole and the console is serviced once after it: a break,
//    a closed window or a closing signal is honoured between two parts, at a line's end, as
//    the sequential run honours it at a statement start there; no part's statements are
//    counted one by one, as no byte depends on when the console is serviced.
// I11 A Multipoint's list is cut where its points are moved, and only there. With every kind
//    moved, its handler's point loop is the one every list takes (ConvertPointList), told
//    its own print statement, so I8 and I9 hold for it as written. Where it differs: its
//    count stands on its keyword line, which the data loop's own steps count before the
//    loop's first pass, so the passes left at the top of a pass are the sequential run's
//    whichever line held the count; and no count line stands between two of its lists, so
//    the runs of point lines from s(k) end at the line after its list (its symbol line or
//    the next keyword line), and the chunk's objects begin at the first keyword line from
//    there, a Multipoint's among them (a guess, as ever). Its point lines have a region's
//    form, one point a line, and are converted by the same steps but for their numbers,
//    which show nowhere in a run (a raise ends the chunk process) and which the main process
//    leaves at the list's own print after a run, as the passes do. As a collection's part,
//    a chunk that ends inside its list leaves the collection unfinished, as inside a region
//    part (I9); the collection's lines between parts, like any object's lines before a
//    list, are the main process's own, and a part's keyword line, which the main process
//    reads inside the collection and never at an end test, is never where objects are
//    taken (I5). Without the option its lines are copied by the data loop, one at each end
//    test: no point loop runs over them, so no run of point lines is taken there (I8 takes
//    runs only at the top of a pass), and objects that begin there are taken only at an end
//    test with no line held where they begin, where I2 and I5 hold as anywhere.
//
// Claim: every byte handed over is the byte the sequential run writes, and afterwards the
// main process is where the sequential run is. By induction over the places where parts are
// taken: before the first, the main process has run the data loop itself (I7). At an end
// test where it stands as the sequential run does, with no line held, the objects it takes
// are chunk k's (I4, I1), which began in the state the sequential run has there (I2) and are
// that run's up to q(k) (I3, I9); they are taken only there (I5), and taking them leaves the
// main process at the sequential run's state at its end test at q(k) (I6). At the top of a
// point loop's pass, a run of point lines it takes is chunk k's (I4, I1) and the sequential
// run's over those passes, and taking it leaves the main process at the top of the pass
// after them as the sequential run is (I8). From there the induction goes on; everywhere
// else the main process runs the data loop itself (I7).

namespace geoshift {

namespace {

// The chunk process of this process, once it is one: its end tests go to it directly.
ChunkProcess* chunkProcessHere = nullptr;

// Everything a chunked conversion keeps between the data loop's end tests, in whichever
// part this process plays: undecided until the first end test, then the main process's or
// a chunk process's (a forker never returns to the data loop).
class ChunkedConversion {
 public:
  void SetWorkers(unsigned workers) { workersWanted_ = workers; }
  void Prepare();
  // False once the data loop goes on alone.
  bool AtEndTest(ConversionState& state);
  // The passes of a point loop taken; running false once the data loop goes on alone.
  int32_t AtPointBoundary(ConversionState& state, const PointPass& pass, bool& running);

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
          chunkProcessHere = &chunkProcess_;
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

int32_t ChunkedConversion::AtPointBoundary(ConversionState& state, const PointPass& pass,
                                           bool& running) {
  running = true;
  switch (phase_) {
    case Phase::kMain:
      return main_.AtPointBoundary(state, pass, running);
    case Phase::kChunkProcess:
      return chunkProcess_.AtPointBoundary(state, pass);
    case Phase::kUndecided:
      break;
  }
  running = false;
  return 0;
}

// The one chunked conversion of this process, owned by the entry points below: the data
// loop's hook reaches it through them.
ChunkedConversion& TheChunkedConversion() {
  static ChunkedConversion conversion;
  return conversion;
}

// The point loops' watcher while chunks are converted (conversion/point_list_seam.h).
int32_t WatchPointLoop(ConversionState& state, const PointPass& pass) {
  if (chunkProcessHere != nullptr) return chunkProcessHere->AtPointBoundary(state, pass);
  bool running = true;
  const int32_t taken = TheChunkedConversion().AtPointBoundary(state, pass, running);
  if (!running) {
    WatchPointLists(nullptr);
    chunk_detail::engaged = false;
  }
  return taken;
}

}  // namespace

void SetChunkWorkers(unsigned workers) { TheChunkedConversion().SetWorkers(workers); }

void PrepareChunkedConversion() {
  TheChunkedConversion().Prepare();
  chunk_detail::engaged = true;
  WatchPointLists(nullptr);
}

namespace {

// The main process's end test, and the first of every process.
[[gnu::noinline]] void TakeChunksAtMainEndTest(ConversionState& state) {
  chunk_detail::engaged = TheChunkedConversion().AtEndTest(state);
  WatchPointLists(chunk_detail::engaged ? WatchPointLoop : nullptr);
}

}  // namespace

void chunk_detail::TakeChunksAtEndTest(ConversionState& state) {
  // A chunk process's data loop comes here at every line: the shortest way.
  if (chunkProcessHere != nullptr) [[likely]]
    return chunkProcessHere->AtEndTest(state);
  TakeChunksAtMainEndTest(state);
}

}  // namespace geoshift
