#include "parallel/chunk_process.h"

#include <algorithm>
#include <string>
#include <utility>

#include "conversion/written_extent.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "host/file_system.h"
#include "host/standard_streams.h"
#include "host/subprocess.h"
#include "parallel/chunk_frame.h"
#include "parallel/chunk_result.h"
#include "parallel/chunk_start.h"

namespace geoshift {

namespace {

// The chunk process whose data loop runs in this process, for the run's servicing hook,
// which is a plain function: set once, when the process becomes a chunk process.
ChunkProcess* serviced = nullptr;

[[noreturn]] void EndChunkProcess(int status) { EndProcessNow(status); }

[[noreturn]] void ChunkReportError(uint16_t, LocationCode) { EndChunkProcess(1); }
[[noreturn]] void ChunkShowInterruption() { EndChunkProcess(1); }
[[noreturn]] void ChunkEndRun(int) { EndChunkProcess(1); }
int ChunkClosedWindowStatus() { return 1; }

// No console to look after; a chunk whose last object runs on far past its end is left to
// the main process, so that no process holds much more than a chunk.
void ServiceChunkProcess() {
  TheRunState().serviceCountdown = kServiceInterval;
  if (serviced->PastReadingLimit()) EndChunkProcess(1);
}

// Every raise, interruption or end ends the chunk process, which gives no result: keeps I3.
constexpr RunControlHooks kChunkHooks{
    .endings = {.reportError = ChunkReportError,
                .showInterruption = ChunkShowInterruption,
                .endRun = ChunkEndRun},
    .closedWindowStatus = ChunkClosedWindowStatus,
    .serviceConsole = ServiceChunkProcess,
};

}  // namespace

bool ChunkProcess::PastReadingLimit() const {
  return ChannelReadOffset(kInputChannel) + 1 >= giveUpPast_ && giveUpPast_ != plan_.size;
}

void ChunkProcess::SendToForker(std::string_view bytes) const {
  if (!WriteAllTo(fd_, bytes)) EndChunkProcess(1);
}

void ChunkProcess::Begin(const ChunkPlan& plan, SharedChunkSlots& slots, size_t k, int fd,
                         ConversionState& state) {
  plan_ = plan;
  slots_ = &slots;
  lane_ = k % plan.workers;
  fd_ = fd;
  serviced = this;
  InstallRunControlHooks(&kChunkHooks);
  RunState& run = TheRunState();
  run.breakEnabled = false;
  run.breakPending = false;
  // For the rest of this process's life: it ends without giving them back.
  ReplaceFileSystem(&files_.emplace(TheFileSystem()));
  SetCurrentConsole(&console_);
  BeginLaneChunk(k, state);
}

// From an end test where no line is held, to the chunk's start: the chunk's end and the
// limit of its reading, its slot once the chunk that had it is taken, and the read position,
// the output and the counts as a process forked there would begin them. Keeps I2.
void ChunkProcess::StartChunk(size_t k, uint64_t start, ConversionState& state) {
  chunk_ = k;
  end_ = k + 1 == plan_.count
             ? plan_.size
             : ChunkStartNear(kInputChannel, plan_.Target(k + 1), kKeywordSearchBytes)
                   .value_or(plan_.Target(k + 1));
  // The chunk's conversion reads no further than a chunk past its end (keeps I3). It is
  // clean only where it stopped short of that limit's last byte: the reader looks at no
  // byte past where it stands (a line feed after a carriage return is taken when it is
  // there), and the end test looks at the byte where it stands only when that is the last
  // one. So a clean run never saw the limit, and read what the whole file holds.
  giveUpPast_ = std::min(plan_.size, std::max(end_, start) + plan_.chunkBytes);
  LimitInputSize(kInputChannel, giveUpPast_);

  slots_->WaitUntilWritable(k);  // Keeps I1.
  files_->WriteInto(slots_->Slot(k), slots_->slotBytes());
  console_.items.clear();
  RestartInputAt(kInputChannel, start);
  DropGatheredOutput(kOutputChannel);
  // The chunk's own coordinates only: a chunk before it may not be taken, and its
  // coordinates must not come with this one's. Keeps I2.
  writtenExtent = {};
  readExtent = {};
  state.lineHeld = false;
  state.heldLine.clear();
  linesAtStart_ = ChannelLineNumber(kInputChannel);
  countsAtStart_ = state.objectCounts;
  unmovedAtStart_ = state.unmoved;
  columnAtStart_ = ChannelLinePosition(kOutputChannel).column;
}

// At the lane's end: the slots of its last chunks are given back as the main process is done
// with each, in this process rather than in the main one, which otherwise frees them all
// at its end while the run waits.
void ChunkProcess::GiveBackLaneSlots() {
  if (plan_.count <= lane_) return;
  const size_t last = lane_ + (plan_.count - 1 - lane_) / plan_.workers * plan_.workers;
  const size_t lastTurns = std::min(kChunksInFlightPerWorker, (last - lane_) / plan_.workers + 1);
  for (size_t i = lastTurns; i-- > 0;) {
    const size_t k = last - i * plan_.workers;
    slots_->WaitUntilDoneWith(k);
    slots_->GiveBack(k);
  }
}

// Goes on at the first of the lane's chunks from k that has a start, after sending its
// start; ends the process when none is left.
void ChunkProcess::BeginLaneChunk(size_t k, ConversionState& state) {
  for (; k < plan_.count; k += plan_.workers) {
    // The chunk before may have limited the reading: the start is looked for in the whole
    // file.
    LimitInputSize(kInputChannel, plan_.size);
    const uint64_t start = k == 0
                               ? plan_.dataStart
                               : ChunkStartNear(kInputChannel, plan_.Target(k), kKeywordSearchBytes)
                                     .value_or(kNoChunkStart);
    SendToForker(EncodeChunkStart(start));
    if (start != kNoChunkStart) return StartChunk(k, start, state);
    // No line was found to begin it: a result that is not clean, and the process, which has
    // converted nothing since its last clean chunk, goes on.
    SendToForker(EncodeChunkResult(ChunkResult()));
  }
  GiveBackLaneSlots();
  EndChunkProcess(0);
}

// Whether the data loop, at its end test, is at its chunk's end.
bool ChunkProcess::AtChunkEnd(const ConversionState& state) const {
  if (state.lineHeld) return false;
  return ChannelReadOffset(kInputChannel) >= end_ || AtEndOfFile(kInputChannel) != 0;
}

// The chunk's result, to the forker; whether it is clean. Keeps I3.
bool ChunkProcess::SendResult(ConversionState& state) {
  const uint64_t at = ChannelReadOffset(kInputChannel);
  // Everything it handed over reaches the slot or the spilled bytes.
  FlushOutputChannels();
  ChunkResult result;
  ChunkReport& report = result.report;
  report.start = kNoChunkStart;
  report.stop = at;
  report.lines = ChannelLineNumber(kInputChannel) - linesAtStart_;
  report.startColumn = columnAtStart_;
  for (size_t i = 0; i < report.objectCounts.size(); ++i)
    report.objectCounts[i] = state.objectCounts[i] - countsAtStart_[i];
  for (size_t i = 0; i < report.unmoved.size(); ++i)
    report.unmoved[i] = state.unmoved.counts[i] - unmovedAtStart_.counts[i];
  report.written = writtenExtent;
  report.read = readExtent;
  const bool beforeLimit = giveUpPast_ == plan_.size || at + 1 < giveUpPast_;
  report.clean = beforeLimit && ChannelLinePosition(kOutputChannel).column == 0 ? 1 : 0;
  // Items are printed again as items within a line; anything else the main process prints
  // itself.
  for (const std::string& item : console_.items) {
    if (item.find_first_of("\r\n") != std::string::npos) report.clean = 0;
  }
  if (files_->InRoom()) {
    report.slotBytes = files_->Output().size();
  } else {
    result.output = files_->TakeSpilled();
  }
  result.consoleItems = std::exchange(console_.items, {});
  SendToForker(EncodeChunkResult(result));
  return report.clean == 1;
}

// At the chunk's end its result goes to the forker, and the process goes on with the lane's
// next chunk: at an end test with no line held, it is where the sequential run would be at
// that point, and the next chunk's start puts it where that run is at the next chunk's
// start. That start is an end test too, which may already be that chunk's end. Only a clean
// end (nothing raised, short of the limit, nothing printed but items within a line, channel
// 2 at the start of a line) is such a point: after any other the process ends.
void ChunkProcess::AtEndTest(ConversionState& state) {
  while (AtChunkEnd(state)) {
    if (!SendResult(state)) EndChunkProcess(0);  // Keeps I2 and I3.
    BeginLaneChunk(chunk_ + plan_.workers, state);
  }
}

}  // namespace geoshift
