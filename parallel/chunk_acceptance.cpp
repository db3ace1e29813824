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
  TakeResults(state);
  return running_;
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

// Hands over a clean chunk's result as the sequential run would have made it. Keeps I6.
// See docs/behaviour.md, "A stop while chunks are taken comes between two chunks" and "A
// write fault while a chunk is handed over is reported at statement 72".
void ChunkAcceptance::TakeChunk(ConversionState& state, IncomingChunk& chunk) {
  const ChunkReport& report = chunk.result.report;
  for (const std::string_view item : chunk.result.consoleItems) ConsoleText(item);
  if (!chunk.result.output.empty()) FileText(chunk.result.output);
  for (size_t i = 0; i < report.objectCounts.size(); ++i)
    state.objectCounts[i] += report.objectCounts[i];
  for (size_t i = 0; i < report.unmoved.size(); ++i) state.unmoved.counts[i] += report.unmoved[i];
  // The chunk's coordinates joined to the run's, for the note on the header's Bounds.
  writtenExtent.Take(report.written);
  readExtent.Take(report.read);
  SkipInputTo(kInputChannel, report.stop, report.lines);
  chunk.Release(buffers_);
  // A break or a closed window is honoured here, between two whole chunks.
  RunState& run = TheRunState();
  run.serviceCountdown = 0;
  const uint16_t statement = run.statementNumber;
  StatementPrologue();
  SetStatementNumber(statement);
}

// On to the next chunk: every one before it is taken or passed, and its slot free.
// Keeps I1: only now may the chunk a ring later write the slot.
void ChunkAcceptance::MoveToNextChunk() {
  ++next_;
  slots_.DoneBelow(next_);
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

void ChunkAcceptance::TakeResults(ConversionState& state) {
  for (;;) {
    const uint64_t at = ChannelReadOffset(kInputChannel);
    if (next_ >= plan_.count || at >= plan_.size) return End();
    IncomingChunk& chunk = chunks_[next_];
    while (!chunk.HaveStart() && !chunk.ended) {
      if (!Pump(true)) return GiveUp();
    }
    // Keeps I5: a result that starts anywhere else is never taken.
    const uint64_t start = chunk.start();
    const bool passed = !chunk.HaveStart() || start == kNoChunkStart || start < at ||
                        (start == at && state.lineHeld);
    if (passed) {
      // Its result is not looked at; it is let go of when it has come.
      if (chunk.ended) chunk.Release(buffers_);
      MoveToNextChunk();
      continue;
    }
    if (start > at) return;
    while (!chunk.ended) {
      if (!Pump(true)) return GiveUp();
    }
    // Keeps I5.
    const ChunkReport& report = chunk.result.report;
    const bool usable = chunk.haveResult && report.clean == 1 && report.stop >= at &&
                        report.startColumn == ChannelLinePosition(kOutputChannel).column;
    if (!usable) {
      // The data loop converts this chunk itself, from here. Keeps I7.
      chunk.Release(buffers_);
      MoveToNextChunk();
      return;
    }
    // Its bytes are handed over in one print, whose buffer must hold them: without the
    // memory for that, the data loop converts it, and the rest, itself.
    // See docs/behaviour.md, "A chunk that cannot get its memory is converted by the run
    // itself".
    if (!HaveOutputRoomFor(kOutputChannel, chunk.result.output.size())) return GiveUp();
    TakeChunk(state, chunk);
    MoveToNextChunk();
    // Keep the forkers' pipes flowing while the next result is looked for.
    if (!Pump(false)) return GiveUp();
  }
}

}  // namespace geoshift
