#include "parallel/chunk_acceptance.h"

#include <cstdint>
#include <new>
#include <string_view>

#include "conversion/statement_forms.h"
#include "conversion/written_extent.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "host/console_signals.h"
#include "parallel/chunk_forker.h"

namespace geoshift {

namespace {

// How long the main process waits for a chunk process at most before it looks whether the
// run is to stop: a chunk process that was stopped must not hold up a break or a closed
// window.
constexpr int kStopLookMs = 250;

}  // namespace

ChunkRole ChunkAcceptance::Start(const ChunkPlan& plan, ConversionState& state,
                                 ChunkProcess& chunkProcess) {
  *this = ChunkAcceptance();
  plan_ = plan;
  linesAtStart_ = ChannelLineNumber(kInputChannel);
  try {
    chunks_.resize(plan_.count);
    buffers_ = MessageBuffers(plan_.window);
  } catch (const std::bad_alloc&) {
    *this = ChunkAcceptance();
    return ChunkRole::kAlone;
  }
  // Without the shared memory every chunk's output passes in its message.
  slots_.Create(plan_.window, plan_.SlotBytes());
  running_ = true;
  for (size_t first = 0; first < plan_.workers; ++first) {
    // A forker leads a group of its own, so that ending it ends every chunk process of its
    // lane at once. See docs/behaviour.md, "A stopped chunk process does not hold up a stop".
    const SubprocessSet::Started started =
        forkerProcesses_.Start(HelperProcessSetup(ProcessGroup::kOwn), first);
    if (started.inChild) {
      // A forker that fails (no memory for a message) ends: the main process converts its
      // lane's chunks itself. It must never go on in the run it was forked from.
      try {
        RunForker(plan_, slots_, first, started.pipe, state, chunkProcess);
      } catch (...) {
        EndProcessNow(1);
      }
      return ChunkRole::kChunkProcess;
    }
    ForkerLink forker;
    forker.receiving = first;
    forker.process = started.process;
    if (forker.process == nullptr) {
      forker.ended = true;
      forkers_.push_back(forker);
      for (size_t k = first; k < plan_.count; k += plan_.workers) chunks_[k].ended = true;
      continue;
    }
    forkers_.push_back(forker);
  }
  return ChunkRole::kMain;
}

bool ChunkAcceptance::AtEndTest(ConversionState& state) {
  TakeResults(state, Place{});
  return running_;
}

int32_t ChunkAcceptance::AtPointBoundary(ConversionState& state, const PointPass& pass,
                                         bool& running) {
  int32_t taken = 0;
  // At a list's end (no passes left) there is nothing to take.
  if (pass.remaining != 0 && ChannelReadOffset(kInputChannel) >= watchFrom_) {
    taken = TakeResults(
        state,
        Place{.inList = true, .remaining = pass.remaining, .printStatement = pass.printStatement});
  }
  running = running_;
  return taken;
}

// No slot is read any more: a lane whose results have all come gives its slots back and
// ends by itself, unless the run is to stop; any other is stopped. When stopping, every
// lane is.
void ChunkAcceptance::End(bool stopping) {
  slots_.DoneBelow(plan_.count);
  for (ForkerLink& forker : forkers_) {
    if (forker.ended) continue;
    if (stopping || forker.receiving < plan_.count) {
      forker.process->KillAndFinish();
    } else {
      forker.process->FinishUnless(StopSignalled, kStopLookMs);
    }
    forker.process->ClosePipes();
  }
  *this = ChunkAcceptance();
}

// Its lane's chunks that have not come are the data loop's own: keeps I7.
void ChunkAcceptance::ForkerEnded(ForkerLink& forker) {
  forker.process->FinishUnless(StopSignalled, kStopLookMs);
  forkerProcesses_.Remove(forker.process);
  forker.process = nullptr;
  forker.ended = true;
  for (size_t k = forker.receiving; k < plan_.count; k += plan_.workers) chunks_[k].ended = true;
}

// A result whose output is in its slot shows it there; one that claims more than a slot
// holds is no result. Keeps I1 and I7.
void ChunkAcceptance::TakeOutputFromSlot(size_t k, IncomingChunk& chunk) {
  const uint64_t bytes = chunk.result.report.slotBytes;
  if (bytes == 0) return;
  if (slots_.Slot(k) == nullptr || bytes > slots_.slotBytes() || !chunk.result.output.empty()) {
    chunk.haveResult = false;
    return;
  }
  chunk.result.output = std::string_view(slots_.Slot(k), static_cast<size_t>(bytes));
}

// Whether the forker's pipe is read now: a forker far ahead waits, its result in its pipe.
bool ChunkAcceptance::Listened(const ForkerLink& forker) const {
  return !forker.ended && forker.receiving < plan_.count && forker.receiving < next_ + plan_.window;
}

// Reads what the forkers have sent, as far as the window allows, waiting for something
// when wait.
void ChunkAcceptance::PumpOnce(bool wait) {
  std::vector<ReadyPipe> ready;
  const bool waited = forkerProcesses_.Wait(
      wait ? kStopLookMs : 0, ready,
      [this](const Subprocess& process) { return Listened(forkers_[process.id()]); });
  if (!waited) return;
  for (const ReadyPipe& pipe : ready) {
    ForkerLink& forker = forkers_[pipe.process->id()];
    IncomingChunk& chunk = chunks_[forker.receiving];  // Keeps I4.
    if (!chunk.ReceiveFrom(*forker.process, buffers_, ReadWait::kNow)) {
      ForkerEnded(forker);
      continue;
    }
    if (chunk.haveResult) {
      chunk.ended = true;
      TakeOutputFromSlot(forker.receiving, chunk);
      if (forker.receiving < next_) chunk.Release(buffers_);
      forker.receiving += plan_.workers;
    }
  }
}

// PumpOnce; false when the chunks are to be given up: the run is to stop (a break, a closed
// window) while it would wait, or there was no memory for a result.
// See docs/behaviour.md, "A chunk that cannot get its memory is converted by the run itself".
bool ChunkAcceptance::Pump(bool wait) {
  if (wait && StopSignalled()) return false;
  try {
    PumpOnce(wait);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !wait || !StopSignalled();
}

// A break or a closed window is honoured here, between two whole parts of chunks, with the
// statement where the data loop stands. The parts' statements are not counted one by one:
// the console is serviced once for each part taken.
void ChunkAcceptance::ServiceBetweenChunks() {
  RunState& run = TheRunState();
  run.serviceCountdown = 0;
  const uint16_t statement = run.statementNumber;
  StatementPrologue();
  SetStatementNumber(statement);
}

// Hands over a clean chunk's objects as the sequential run would have made them. Keeps I6.
// See docs/behaviour.md, "A stop while chunks are taken comes between two chunks" and "A
// write fault while a chunk is handed over is reported at statement 72".
void ChunkAcceptance::TakeChunk(ConversionState& state, IncomingChunk& chunk) {
  const ChunkReport& report = chunk.result.report;
  for (const std::string_view item : chunk.result.consoleItems) ConsoleText(item);
  if (report.outputBytes != 0)
    FileText(chunk.result.output.substr(report.outputFrom, report.outputBytes));
  for (size_t i = 0; i < report.objectCounts.size(); ++i)
    state.objectCounts[i] += report.objectCounts[i];
  for (size_t i = 0; i < report.unmoved.size(); ++i) state.unmoved.counts[i] += report.unmoved[i];
  // The objects' coordinates joined to the run's, for the note on the header's Bounds, and
  // as read for --json. See docs/behaviour.md, "A machine-readable line per map".
  writtenExtent.Take(report.written);
  readExtent.Take(report.read);
  SkipInputTo(kInputChannel, report.stop, report.lines);
  takenBytes_ += report.stop - report.start;
  ServiceBetweenChunks();
}

// Hands over a run of point lines as the list's passes would have written them: one output
// line each, the read position past them. Keeps I8.
void ChunkAcceptance::TakePoints(const PointRunReport& run, const IncomingChunk& chunk,
                                 uint16_t printStatement) {
  FileText(chunk.result.output.substr(run.outputFrom, run.outputBytes));
  writtenExtent.Take(run.written);
  readExtent.Take(run.read);
  SkipInputTo(kInputChannel, run.stop, run.lines);
  takenBytes_ += run.stop - run.start;
  // The statement the lines' passes leave set, also for a stop honoured after them.
  SetStatementNumber(printStatement);
  ServiceBetweenChunks();
}

// On to the next chunk: every one before it is taken or passed, and its slot free.
// Keeps I1: only now may the chunk a ring later write the slot.
void ChunkAcceptance::MoveToNextChunk() {
  ++next_;
  part_ = 0;
  slots_.DoneBelow(next_);
}

// The chunk is done with: its result, when it has come, is let go of now, else when it
// comes.
void ChunkAcceptance::PassChunk() {
  IncomingChunk& chunk = chunks_[next_];
  if (chunk.ended) chunk.Release(buffers_);
  MoveToNextChunk();
}

// See docs/behaviour.md, "Chunks that do not pay are given up".
bool ChunkAcceptance::StopsPaying() const {
  return ChunksStopPaying(takenBytes_, ChannelReadOffset(kInputChannel) - plan_.dataStart,
                          ChannelLineNumber(kInputChannel) - linesAtStart_, plan_.chunkBytes);
}

// The chunk processes ended at once, whatever they are doing (a stopped one too), and the
// data loop goes on alone from where it stands: after a stop signalled while the main
// process waits for a chunk, it services the console at its next statement, which honours
// the stop where the run on one processor would; after a chunk that could not get its
// memory, it converts the rest in the memory the chunks took.
// Keeps I7. See docs/behaviour.md, "A stopped chunk process does not hold up a stop".
void ChunkAcceptance::GiveUp() {
  End(true);
  if (StopSignalled()) TheRunState().serviceCountdown = 0;
}

namespace {

// The parts of a chunk's result: its runs of point lines at its start, its objects, and its
// runs of point lines at its end, in the order of the map.
constexpr size_t kObjectsPart = kPointRunsPerPart;
constexpr size_t kChunkParts = 2 * kPointRunsPerPart + 1;
const PointRunReport& RunOf(const ChunkReport& report, size_t part) {
  return part < kObjectsPart ? report.leading[part] : report.trailing[part - kObjectsPart - 1];
}
// Where the part begins; kNoStretch for one the result does not have.
uint64_t PartStart(const ChunkReport& report, size_t part) {
  return part == kObjectsPart ? report.start : RunOf(report, part).start;
}

// Whether the part's bytes lie in the output the result holds.
bool HoldsOutput(std::string_view output, uint64_t from, uint64_t bytes) {
  return from <= output.size() && bytes <= output.size() - from;
}

}  // namespace

// Keeps I5: objects are taken only at an end test with no line held where they begin, as
// clean, from channel 2's column they began at.
bool ChunkAcceptance::TakesObjects(const ConversionState& state, const IncomingChunk& chunk,
                                   uint64_t at, Place place) const {
  const ChunkReport& report = chunk.result.report;
  return !place.inList && !state.lineHeld && report.clean != 0 && report.stop >= at &&
         report.startColumn == ChannelLinePosition(kOutputChannel).column &&
         HoldsOutput(chunk.result.output, report.outputFrom, report.outputBytes);
}

// Keeps I8: a run of point lines is taken only at the top of a point loop's pass where it
// begins, with no line held, at the start of an output line, and only when the list has at
// least as many passes left.
bool ChunkAcceptance::TakesPoints(const ConversionState& state, const PointRunReport& run,
                                  Place place, int32_t taken) {
  return place.inList && !state.lineHeld && run.stop > run.start && run.lines != 0 &&
         run.lines <= static_cast<uint64_t>(place.remaining - taken) &&
         ChannelLinePosition(kOutputChannel).column == 0;
}

int32_t ChunkAcceptance::TakeResults(ConversionState& state, Place place) {
  int32_t taken = 0;
  for (;;) {
    const uint64_t at = ChannelReadOffset(kInputChannel);
    if (next_ >= plan_.count || at >= plan_.size) {
      End();
      return taken;
    }
    // The list's last pass is taken: what follows is no point line of it.
    if (place.inList && taken == place.remaining) return taken;
    if (StopsPaying()) {
      GiveUp();
      return taken;
    }
    IncomingChunk& chunk = chunks_[next_];
    while (!chunk.HaveStart() && !chunk.ended) {
      if (!Pump(true)) {
        GiveUp();
        return taken;
      }
    }
    const uint64_t start = chunk.HaveStart() ? chunk.start() : kNoChunkStart;
    if (start == kNoChunkStart) {
      PassChunk();
      continue;
    }
    if (start > at) {
      watchFrom_ = start;
      return taken;
    }
    // Its parts may begin anywhere up to its end: its result decides, unless the data loop is
    // past the next chunk's start before it has come.
    if (!chunk.ended) {
      const IncomingChunk* after = next_ + 1 < plan_.count ? &chunks_[next_ + 1] : nullptr;
      if (after != nullptr && after->HaveStart() && after->start() != kNoChunkStart &&
          after->start() <= at) {
        PassChunk();
        continue;
      }
    }
    while (!chunk.ended) {
      if (!Pump(true)) {
        GiveUp();
        return taken;
      }
    }
    if (!chunk.haveResult || part_ >= kChunkParts) {
      PassChunk();
      continue;
    }
    const ChunkReport& report = chunk.result.report;
    const uint64_t partStart = PartStart(report, part_);
    if (partStart == kNoStretch || partStart < at) {
      ++part_;
      continue;
    }
    if (partStart > at) {
      watchFrom_ = partStart;
      return taken;
    }
    // Keeps I5 and I8: a part that begins anywhere else, or here in another place, is never
    // taken; the data loop converts it itself. Keeps I7.
    if (part_ == kObjectsPart) {
      if (!TakesObjects(state, chunk, at, place)) {
        ++part_;
        continue;
      }
      // Its bytes are handed over in one print, whose buffer must hold them: without the
      // memory for that, the data loop converts it, and the rest, itself.
      // See docs/behaviour.md, "A chunk that cannot get its memory is converted by the run
      // itself".
      if (!HaveOutputRoomFor(kOutputChannel, report.outputBytes)) {
        GiveUp();
        return taken;
      }
      TakeChunk(state, chunk);
    } else {
      const PointRunReport& run = RunOf(report, part_);
      if (!TakesPoints(state, run, place, taken) ||
          !HoldsOutput(chunk.result.output, run.outputFrom, run.outputBytes)) {
        ++part_;
        continue;
      }
      if (!HaveOutputRoomFor(kOutputChannel, run.outputBytes)) {
        GiveUp();
        return taken;
      }
      TakePoints(run, chunk, place.printStatement);
      taken += static_cast<int32_t>(run.lines);
    }
    ++part_;
    // Keep the forkers' pipes flowing while the next result is looked for.
    if (!Pump(false)) {
      GiveUp();
      return taken;
    }
  }
}

}  // namespace geoshift
