#include "parallel/chunked_conversion.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conversion/statement_forms.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "host/console_signals.h"
#include "host/forked_processes.h"
#include "host/process_pool.h"
#include "host/settings_store.h"
#include "host/standard_streams.h"
#include "parallel/capture_console.h"
#include "parallel/chunk_frame.h"
#include "parallel/chunk_result.h"
#include "parallel/chunk_start.h"
#include "parallel/positional_file_system.h"
#include "parallel/shared_chunk_slots.h"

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

enum class Phase { kUndecided, kMain, kWorker };

// A stretch that search for an object keyword may cover past a chunk's target start.
constexpr uint64_t kKeywordSearchBytes = 64 << 10;
// Chunks converted and not yet taken, per worker: the slots of the ring, of which each
// worker's chunks use their own, one after the other.
constexpr size_t kChunksInFlightPerWorker = 3;
// A slot holds four times a chunk's bytes: a chunk reads at most a chunk past its end, and
// its output is about as long as what it read. A chunk whose output is longer still (a
// chunk's end far past its target, lines that grow when converted) passes its bytes in its
// message instead. The slots take memory only where written, up to the longest output.
constexpr uint64_t kSlotBytesPerChunkByte = 4;
constexpr uint64_t kMostSlotBytes = uint64_t{256} << 20;
// How long the main process waits for a chunk process at most before it looks whether the
// run is to stop: a chunk process that was stopped must not hold up a break or a closed
// window.
constexpr int kStopLookMs = 250;

unsigned chunkWorkersWanted = 0;

// A chunk's result as the main process receives it: its frame, and the result it holds.
struct PendingChunk {
  ChunkFrameReader frame;
  bool ended = false;  // nothing more will come for it
  bool haveResult = false;
  ChunkResultView result;
};

// A process forked at the first end test for every workers-th chunk (its lane): it forks
// from its own unchanging state a chunk process that converts the lane's chunks one after
// the other, passes their results on in order, and forks a new one for the lane's next
// chunk when a chunk process ends without a result: the main process, which changes all
// the time, never forks again.
struct ChunkForker {
  int pid = -1;
  int fd = -1;
  size_t receiving = 0;  // the chunk whose result comes next through its pipe
  bool ended = false;
};

struct ChunkPlan {
  uint64_t dataStart = 0;
  uint64_t size = 0;
  uint64_t chunkBytes = kChunkBytes;
  size_t count = 0;
  unsigned workers = 1;
  size_t window = 1;
  std::vector<PendingChunk> chunks;
  std::vector<ChunkForker> forkers;
  // The chunks' output, written by the chunk processes and handed over from there.
  SharedChunkSlots slots;
  MessageBuffers buffers;
  size_t next = 0;  // the first chunk neither taken nor passed
};

Phase phase = Phase::kUndecided;
ChunkPlan plan;

// What the chunk process needs besides the plan.
struct WorkerState {
  size_t lane = 0;  // its chunks are those that leave this over when divided by the workers
  size_t chunk = 0;
  int fd = -1;
  uint64_t end = 0;
  uint64_t giveUpPast = 0;
  uint64_t linesAtStart = 0;
  ObjectCounts countsAtStart{};
  UnmovedLines unmovedAtStart;
  uint16_t columnAtStart = 0;
};
WorkerState worker;

std::optional<uint64_t> NumberSetting(std::string_view name) {
  const std::optional<std::string> text = ReadSetting(kSettingsFile, name);
  if (!text) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

uint64_t ChunkTarget(size_t k) { return plan.dataStart + k * plan.chunkBytes; }

// ---- The chunk process ----

[[noreturn]] void EndChunkProcess(int status) { EndProcessNow(status); }

[[noreturn]] void WorkerReportError(uint16_t, LocationCode) { EndChunkProcess(1); }
[[noreturn]] void WorkerShowInterruption() { EndChunkProcess(1); }
[[noreturn]] void WorkerEndRun(int) { EndChunkProcess(1); }
int WorkerClosedWindowStatus() { return 1; }
// No console to look after; a chunk whose last object runs on far past its end is left to
// the main process, so that no process holds much more than a chunk.
void WorkerService() {
  TheRunState().serviceCountdown = kServiceInterval;
  if (ChannelReadOffset(kInputChannel) + 1 >= worker.giveUpPast && worker.giveUpPast != plan.size) {
    EndChunkProcess(1);
  }
}

constexpr RunEndings kWorkerEndings{
    .reportError = WorkerReportError,
    .showInterruption = WorkerShowInterruption,
    .endRun = WorkerEndRun,
    .closedWindowStatus = WorkerClosedWindowStatus,
    .serviceConsole = WorkerService,
};

PositionalFileSystem* workerFiles = nullptr;
CaptureConsole* workerConsole = nullptr;

void SendToParent(std::string_view bytes) {
  if (!WriteAllTo(worker.fd, bytes)) EndChunkProcess(1);
}

// From an end test where no line is held, to the chunk's start: the chunk's end and the
// limit of its reading, its slot once the chunk that had it is taken, and the read position,
// the output and the counts as a process forked there would begin them.
void StartChunk(size_t k, uint64_t start, ConversionState& state) {
  worker.chunk = k;
  worker.end = k + 1 == plan.count
                   ? plan.size
                   : ChunkStartNear(kInputChannel, ChunkTarget(k + 1), kKeywordSearchBytes)
                         .value_or(ChunkTarget(k + 1));
  // The chunk's conversion reads no further than a chunk past its end. It is clean only
  // where it stopped short of that limit's last byte: the reader looks at no byte past where
  // it stands (a line feed after a carriage return is taken when it is there), and the end
  // test looks at the byte where it stands only when that is the last one. So a clean run
  // never saw the limit, and read what the whole file holds.
  worker.giveUpPast = std::min(plan.size, std::max(worker.end, start) + plan.chunkBytes);
  LimitInputSize(kInputChannel, worker.giveUpPast);

  plan.slots.WaitUntilWritable(k);
  workerFiles->WriteInto(plan.slots.Slot(k), plan.slots.slotBytes());
  workerConsole->items.clear();
  RestartInputAt(kInputChannel, start);
  DropGatheredOutput(kOutputChannel);
  state.lineHeld = false;
  state.heldLine.clear();
  worker.linesAtStart = ChannelLineNumber(kInputChannel);
  worker.countsAtStart = state.objectCounts;
  worker.unmovedAtStart = state.unmoved;
  worker.columnAtStart = ChannelLinePosition(kOutputChannel).column;
}

// At the lane's end: the slots of its last chunks are given back as the main process is done
// with each, in this process rather than in the main one, which otherwise frees them all
// at its end while the run waits.
void GiveBackLaneSlots() {
  if (plan.count <= worker.lane) return;
  const size_t last = worker.lane + (plan.count - 1 - worker.lane) / plan.workers * plan.workers;
  const size_t lastTurns =
      std::min(kChunksInFlightPerWorker, (last - worker.lane) / plan.workers + 1);
  for (size_t i = lastTurns; i-- > 0;) {
    const size_t k = last - i * plan.workers;
    plan.slots.WaitUntilDoneWith(k);
    plan.slots.GiveBack(k);
  }
}

// Goes on at the first of the lane's chunks from k that has a start, after sending its
// start; ends the process when none is left.
void BeginLaneChunk(size_t k, ConversionState& state) {
  for (; k < plan.count; k += plan.workers) {
    // The chunk before may have limited the reading: the start is looked for in the whole
    // file.
    LimitInputSize(kInputChannel, plan.size);
    const uint64_t start = k == 0
                               ? plan.dataStart
                               : ChunkStartNear(kInputChannel, ChunkTarget(k), kKeywordSearchBytes)
                                     .value_or(kNoChunkStart);
    SendToParent(EncodeChunkStart(start));
    if (start != kNoChunkStart) return StartChunk(k, start, state);
    // No line was found to begin it: a result that is not clean, and the process, which has
    // converted nothing since its last clean chunk, goes on.
    SendToParent(EncodeChunkResult(ChunkResult()));
  }
  GiveBackLaneSlots();
  EndChunkProcess(0);
}

// In the new process: from the main process's end test to the start of the lane's chunk k.
void BecomeChunkProcess(size_t k, int fd, ConversionState& state) {
  phase = Phase::kWorker;
  worker.lane = k % plan.workers;
  worker.fd = fd;
  InstallRunEndings(&kWorkerEndings);
  RunState& run = TheRunState();
  run.breakEnabled = false;
  run.breakPending = false;
  workerFiles = new PositionalFileSystem(TheFileSystem());
  ReplaceFileSystem(workerFiles);
  workerConsole = new CaptureConsole;
  SetCurrentConsole(workerConsole);
  BeginLaneChunk(k, state);
}

// Whether the chunk process's data loop, at its end test, is at its chunk's end.
bool AtChunkEnd(const ConversionState& state) {
  if (state.lineHeld) return false;
  return ChannelReadOffset(kInputChannel) >= worker.end || AtEndOfFile(kInputChannel) != 0;
}

// The chunk's result, to the forker; whether it is clean.
bool SendResult(ConversionState& state) {
  const uint64_t at = ChannelReadOffset(kInputChannel);
  // Everything it handed over reaches the slot or the spilled bytes.
  FlushOutputChannels();
  ChunkResult result;
  ChunkReport& report = result.report;
  report.start = kNoChunkStart;
  report.stop = at;
  report.lines = ChannelLineNumber(kInputChannel) - worker.linesAtStart;
  report.startColumn = worker.columnAtStart;
  for (size_t i = 0; i < report.objectCounts.size(); ++i)
    report.objectCounts[i] = state.objectCounts[i] - worker.countsAtStart[i];
  for (size_t i = 0; i < report.unmoved.size(); ++i)
    report.unmoved[i] = state.unmoved.counts[i] - worker.unmovedAtStart.counts[i];
  const bool beforeLimit = worker.giveUpPast == plan.size || at + 1 < worker.giveUpPast;
  report.clean = beforeLimit && ChannelLinePosition(kOutputChannel).column == 0 ? 1 : 0;
  // Items are printed again as items within a line; anything else the main process prints
  // itself.
  for (const std::string& item : workerConsole->items) {
    if (item.find_first_of("\r\n") != std::string::npos) report.clean = 0;
  }
  if (workerFiles->InRoom()) {
    report.slotBytes = workerFiles->Output().size();
  } else {
    result.output = workerFiles->TakeSpilled();
  }
  result.consoleItems.swap(workerConsole->items);
  SendToParent(EncodeChunkResult(result));
  return report.clean == 1;
}

// At the data loop's end test in the chunk process. At the chunk's end its result goes to
// the forker, and the process goes on with the lane's next chunk: at an end test with no
// line held, it is where the sequential run would be at that point, and the next chunk's
// start puts it where that run is at the next chunk's start (see the top of this file).
// That start is an end test too, which may already be that chunk's end. Only a clean end
// (nothing raised, short of the limit, nothing printed but items within a line, channel 2 at
// the start of a line) is such a point: after any other the process ends.
void WorkerEndTest(ConversionState& state) {
  while (AtChunkEnd(state)) {
    if (!SendResult(state)) EndChunkProcess(0);
    BeginLaneChunk(worker.chunk + plan.workers, state);
  }
}

// The message's buffer kept for the next chunk's.
void ReleaseChunk(PendingChunk& chunk) {
  chunk.frame.Release(plan.buffers);
  chunk.result = ChunkResultView();
}

// Reads what has come for the chunk through fd into its frame; false at the end of the pipe
// or when the frame is broken.
bool ReceiveSome(int fd, ChunkFrameReader& frame) {
  const std::span<char> room = frame.Room();
  const size_t got = ReadSomeFrom(fd, room.data(), room.size());
  return got != 0 && frame.Filled(got, plan.buffers) != ChunkFrameReader::State::kBroken;
}

// Reads what has come for the chunk through fd: the rest of its head, and once that is
// there some of its message; false at the end of the pipe or when what came is no result.
bool Receive(int fd, PendingChunk& chunk) {
  ChunkFrameReader& frame = chunk.frame;
  if (!frame.HaveStart()) {
    if (!ReceiveSome(fd, frame)) return false;
    if (!frame.HaveStart()) return true;
  }
  if (frame.state() == ChunkFrameReader::State::kMessage && !ReceiveSome(fd, frame)) return false;
  if (frame.state() == ChunkFrameReader::State::kWhole) {
    chunk.haveResult = DecodeChunkResult(frame.Message(), chunk.result);
    if (!chunk.haveResult) return false;
  }
  return true;
}

// ---- The forker ----

// Sends one chunk's result on, or a result that is not clean when its process gave none.
bool PassOn(int fd, PendingChunk& chunk) {
  const ChunkFrameReader& frame = chunk.frame;
  if (!chunk.haveResult) {
    const uint64_t start = frame.HaveStart() ? frame.start() : kNoChunkStart;
    return WriteAllTo(fd, EncodeChunkStart(start)) &&
           WriteAllTo(fd, EncodeChunkResult(ChunkResult()));
  }
  return WriteAllTo(fd, EncodeChunkStart(frame.start())) && WriteAllTo(fd, frame.Message());
}

// Whether a chunk process goes on after the chunk's result: after a clean one, and after a
// chunk that had no start (it converted nothing); after any other it ends.
bool GoesOnAfter(const PendingChunk& chunk) {
  return chunk.haveResult &&
         (chunk.result.report.clean == 1 || chunk.frame.start() == kNoChunkStart);
}

// Runs the forker's loop. Returns only in a new chunk process, which goes on in the data
// loop; the forker itself ends when its lane's chunks are done.
void RunForker(size_t first, int toMain, ConversionState& state) {
  size_t k = first;
  while (k < plan.count) {
    ForkedProcess process = ForkWithPipe();
    if (process.pid == 0) return BecomeChunkProcess(k, process.fd, state);
    // The chunk process's results in order, until it ends: after a chunk whose result it did
    // not give or that is not clean, a new one goes on from the lane's next chunk.
    bool ended = process.pid < 0;
    do {
      PendingChunk chunk;
      if (!ended) {
        while (!chunk.haveResult && Receive(process.fd, chunk)) {
        }
        ended = !GoesOnAfter(chunk);
      }
      if (!PassOn(toMain, chunk)) EndProcessNow(0);
      ReleaseChunk(chunk);
      k += plan.workers;
    } while (!ended && k < plan.count);
    if (process.pid > 0) {
      CloseDescriptor(process.fd);
      ReapProcess(process.pid, false);
    }
  }
  EndProcessNow(0);
}

// ---- The main process ----

// No slot is read any more: a lane whose results have all come gives its slots back and
// ends by itself, unless the run is to stop; any other is stopped. When stopping, every
// lane is.
void EndChunks(bool stopping = false) {
  plan.slots.DoneBelow(plan.count);
  for (ChunkForker& forker : plan.forkers) {
    if (forker.ended) continue;
    if (stopping || forker.receiving < plan.count) {
      ReapProcess(forker.pid, true);
    } else {
      ReapProcessUnless(forker.pid, StopSignalled, kStopLookMs);
    }
    CloseDescriptor(forker.fd);
  }
  plan = ChunkPlan();
  chunk_detail::engaged = false;
}

void ForkerEnded(ChunkForker& forker) {
  ReapProcessUnless(forker.pid, StopSignalled, kStopLookMs);
  CloseDescriptor(forker.fd);
  forker.ended = true;
  for (size_t k = forker.receiving; k < plan.count; k += plan.workers) plan.chunks[k].ended = true;
}

// A result whose output is in its slot shows it there; one that claims more than a slot
// holds is no result.
void TakeOutputFromSlot(size_t k, PendingChunk& chunk) {
  const uint64_t bytes = chunk.result.report.slotBytes;
  if (bytes == 0) return;
  if (plan.slots.Slot(k) == nullptr || bytes > plan.slots.slotBytes() ||
      !chunk.result.output.empty()) {
    chunk.haveResult = false;
    return;
  }
  chunk.result.output = std::string_view(plan.slots.Slot(k), static_cast<size_t>(bytes));
}

// Reads what the forkers have sent, as far as the window allows, waiting for something
// when wait.
void PumpOnce(bool wait) {
  std::vector<int> fds;
  std::vector<size_t> which;
  for (size_t i = 0; i < plan.forkers.size(); ++i) {
    const ChunkForker& forker = plan.forkers[i];
    // A forker far ahead waits, its result in its pipe.
    if (forker.ended || forker.receiving >= plan.count ||
        forker.receiving >= plan.next + plan.window) {
      continue;
    }
    fds.push_back(forker.fd);
    which.push_back(i);
  }
  if (fds.empty()) return;
  std::vector<bool> ready;
  if (!WaitUntilReadable(fds, ready, wait ? kStopLookMs : 0)) return;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!ready[i]) continue;
    ChunkForker& forker = plan.forkers[which[i]];
    PendingChunk& chunk = plan.chunks[forker.receiving];
    if (!Receive(forker.fd, chunk)) {
      ForkerEnded(forker);
      continue;
    }
    if (chunk.haveResult) {
      chunk.ended = true;
      TakeOutputFromSlot(forker.receiving, chunk);
      if (forker.receiving < plan.next) ReleaseChunk(chunk);
      forker.receiving += plan.workers;
    }
  }
}

// PumpOnce; false when the chunks are to be given up: the run is to stop (a break, a closed
// window) while it would wait, or there was no memory for a result.
// See docs/behaviour.md, "A chunk that cannot get its memory is converted by the run itself".
bool Pump(bool wait) {
  if (wait && StopSignalled()) return false;
  try {
    PumpOnce(wait);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !wait || !StopSignalled();
}

// A worker for each processor the run may use but one: the main process hands every result
// over, whose writes alone are the work of a few workers, and a worker sharing its processor
// holds up the whole run. With two processors, both convert.
unsigned DefaultWorkers() {
  const unsigned processors = UsableProcessors();
  return processors > 2 ? processors - 1 : processors;
}

// At the first end test: whether chunks are used, and if so the forkers. True in a new
// chunk process. See docs/behaviour.md, "A large map is converted on every processor".
bool StartChunks(ConversionState& state, bool& started) {
  started = false;
  unsigned workers = chunkWorkersWanted;
  if (workers == 0) {
    const std::optional<uint64_t> jobs = NumberSetting(kJobsSetting);
    workers = jobs && *jobs > 0 ? static_cast<unsigned>(std::min<uint64_t>(*jobs, 1024))
                                : DefaultWorkers();
  }
  if (workers <= 1 || state.lineHeld) return false;
  const uint64_t from = NumberSetting(kChunkedFromSetting).value_or(kChunkedFromBytes);
  const uint64_t size = ChannelInputSize(kInputChannel);
  const uint64_t dataStart = ChannelReadOffset(kInputChannel);
  if (size < from || dataStart >= size) return false;
  const uint64_t chunkBytes = ChunkBytesFor(NumberSetting(kChunkBytesSetting), size - dataStart);
  // The chunk processes read the map at offsets of their own, leaving the file pointer they
  // share with this process alone: only a file system that can will do.
  if (!TheFileSystem().ReadsAtOffsets()) return false;
  const uint64_t count = (size - dataStart + chunkBytes - 1) / chunkBytes;
  if (count <= 1 || count > SharedChunkSlots::kMostChunks) return false;
  plan = ChunkPlan();
  plan.dataStart = dataStart;
  plan.size = size;
  plan.chunkBytes = chunkBytes;
  plan.count = static_cast<size_t>(count);
  plan.workers = static_cast<unsigned>(std::min<uint64_t>(workers, count));
  plan.window = static_cast<size_t>(plan.workers) * kChunksInFlightPerWorker;
  try {
    plan.chunks.resize(plan.count);
    plan.buffers = MessageBuffers(plan.window);
  } catch (const std::bad_alloc&) {
    plan = ChunkPlan();
    return false;
  }
  // Without the shared memory every chunk's output passes in its message.
  plan.slots.Create(plan.window, static_cast<size_t>(
                                     std::min(chunkBytes, kMostSlotBytes / kSlotBytesPerChunkByte) *
                                     kSlotBytesPerChunkByte));
  for (size_t first = 0; first < plan.workers; ++first) {
    const ForkedProcess process = ForkWithPipe();
    if (process.pid == 0) {
      // A forker that fails (no memory for a message) ends: the main process converts its
      // lane's chunks itself. It must never go on in the run it was forked from.
      try {
        RunForker(first, process.fd, state);
      } catch (...) {
        EndProcessNow(1);
      }
      return true;
    }
    ChunkForker forker;
    forker.receiving = first;
    if (process.pid < 0) {
      forker.ended = true;
      plan.forkers.push_back(forker);
      for (size_t k = first; k < plan.count; k += plan.workers) plan.chunks[k].ended = true;
      continue;
    }
    forker.pid = process.pid;
    forker.fd = process.fd;
    plan.forkers.push_back(forker);
  }
  started = true;
  return false;
}

// Hands over a clean chunk's result as the sequential run would have made it.
// See docs/behaviour.md, "A stop while chunks are taken comes between two chunks" and "A
// write fault while a chunk is handed over is reported at statement 72".
void TakeChunk(ConversionState& state, PendingChunk& chunk) {
  const ChunkReport& report = chunk.result.report;
  for (const std::string_view item : chunk.result.consoleItems) ConsoleText(item);
  if (!chunk.result.output.empty()) FileText(chunk.result.output);
  for (size_t i = 0; i < report.objectCounts.size(); ++i)
    state.objectCounts[i] += report.objectCounts[i];
  for (size_t i = 0; i < report.unmoved.size(); ++i) state.unmoved.counts[i] += report.unmoved[i];
  SkipInputTo(kInputChannel, report.stop, report.lines);
  ReleaseChunk(chunk);
  // A break or a closed window is honoured here, between two whole chunks.
  RunState& run = TheRunState();
  run.serviceCountdown = 0;
  const uint16_t statement = run.statementNumber;
  StatementPrologue();
  SetStatementNumber(statement);
}

// On to the next chunk: every one before it is taken or passed, and its slot free.
void MoveToNextChunk() {
  ++plan.next;
  plan.slots.DoneBelow(plan.next);
}

// The chunk processes ended at once, whatever they are doing (a stopped one too), and the
// data loop goes on alone from where it stands: after a stop signalled while the main
// process waits for a chunk, it services the console at its next statement, which honours
// the stop where the run on one processor would; after a chunk that could not get its
// memory, it converts the rest in the memory the chunks took.
// See docs/behaviour.md, "A stopped chunk process does not hold up a stop".
void GiveUpChunks() {
  EndChunks(true);
  if (StopSignalled()) TheRunState().serviceCountdown = 0;
}

void MainEndTest(ConversionState& state) {
  for (;;) {
    const uint64_t at = ChannelReadOffset(kInputChannel);
    if (plan.next >= plan.count || at >= plan.size) return EndChunks();
    PendingChunk& chunk = plan.chunks[plan.next];
    while (!chunk.frame.HaveStart() && !chunk.ended) {
      if (!Pump(true)) return GiveUpChunks();
    }
    const uint64_t start = chunk.frame.start();
    const bool passed = !chunk.frame.HaveStart() || start == kNoChunkStart || start < at ||
                        (start == at && state.lineHeld);
    if (passed) {
      // Its result is not looked at; it is let go of when it has come.
      if (chunk.ended) ReleaseChunk(chunk);
      MoveToNextChunk();
      continue;
    }
    if (start > at) return;
    while (!chunk.ended) {
      if (!Pump(true)) return GiveUpChunks();
    }
    const ChunkReport& report = chunk.result.report;
    const bool usable = chunk.haveResult && report.clean == 1 && report.stop >= at &&
                        report.startColumn == ChannelLinePosition(kOutputChannel).column;
    if (!usable) {
      // The data loop converts this chunk itself, from here.
      ReleaseChunk(chunk);
      MoveToNextChunk();
      return;
    }
    // Its bytes are handed over in one print, whose buffer must hold them: without the
    // memory for that, the data loop converts it, and the rest, itself.
    // See docs/behaviour.md, "A chunk that cannot get its memory is converted by the run
    // itself".
    if (!HaveOutputRoomFor(kOutputChannel, chunk.result.output.size())) return GiveUpChunks();
    TakeChunk(state, chunk);
    MoveToNextChunk();
    // Keep the forkers' pipes flowing while the next result is looked for.
    if (!Pump(false)) return GiveUpChunks();
  }
}

}  // namespace

// See docs/behaviour.md, "A chunk size that is set is bounded".
uint64_t ChunkBytesFor(std::optional<uint64_t> setting, uint64_t dataBytes) {
  const uint64_t fewestBytes = dataBytes / kMostChunksPerMap + (dataBytes % kMostChunksPerMap != 0);
  return std::max({setting.value_or(kChunkBytes), kLeastChunkBytes, fewestBytes});
}

void SetChunkWorkers(unsigned workers) { chunkWorkersWanted = workers; }

void PrepareChunkedConversion() {
  if (phase == Phase::kMain) EndChunks();
  phase = Phase::kUndecided;
  chunk_detail::engaged = true;
}

void chunk_detail::TakeChunksAtEndTest(ConversionState& state) {
  switch (phase) {
    case Phase::kUndecided: {
      bool started = false;
      if (StartChunks(state, started)) return WorkerEndTest(state);
      if (!started) {
        engaged = false;
        return;
      }
      phase = Phase::kMain;
      return MainEndTest(state);
    }
    case Phase::kMain:
      return MainEndTest(state);
    case Phase::kWorker:
      return WorkerEndTest(state);
  }
}

}  // namespace geoshift
