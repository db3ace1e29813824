#include "parallel/chunk_process.h"

#include <algorithm>
#include <string>
#include <utility>

#include "conversion/point_line.h"
#include "conversion/written_extent.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "host/file_system.h"
#include "host/standard_streams.h"
#include "host/subprocess.h"
#include "parallel/chunk_frame.h"
#include "parallel/chunk_result.h"
#include "parallel/chunk_start.h"
#include "parallel/chunked_conversion.h"

namespace geoshift {

namespace {

// The chunk process whose data loop runs in this process, for the run's servicing hook,
// which is a plain function: set once, when the process becomes a chunk process.
ChunkProcess* serviced = nullptr;

[[noreturn]] void EndChunkProcess(int status) { EndProcessNow(status); }

// The lines left in a list at the chunk's end up to which the data loop goes on to the end
// test after the object, as it does after any other, one for every so many bytes of a
// chunk: a list of more ends the chunk inside it. Going on costs the lines' conversion,
// which the next chunk's runs of point lines repeat; ending there costs little more than an
// exception and one more part for the main process to take, since the process goes on with
// the lane's next chunk. Measured on maps of regions of 1 000 to 10 M points in chunks of
// 512 KiB: 256 lines (one a 2 KiB) took 6 % less processor time than 8192 on regions of
// 5 000 points, and the same elsewhere.
constexpr uint64_t kChunkBytesPerListLineRunOn = 2048;
// And at least so many: ending inside a list also costs the main process the object's lines
// before the list, which it converts itself after a read of its own, so that short lists in
// small chunks are better run on.
constexpr uint64_t kLeastListLinesRunOn = 32;

// The end tests after which the last one is marked at least once.
constexpr uint32_t kEndTestsPerMark = 16;

// The coordinates gathered since they were last forgotten, written and read (the latter
// for --json only), forgotten.
void ForgetGatheredExtents() {
  writtenExtent = {};
  readExtent = {};
}

// The steps of a run's point lines: a region's. No number of them shows: a raise ends the
// chunk process with no result.
constexpr PointLineStatements kRunPoint{87, 88, 89, 90, 91, 92, 93};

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

// Where the data loop stands: its read position, the lines read, the output handed to
// channel 2 and its column, the console items and the counts.
ChunkProcess::Mark ChunkProcess::MarkHere(const ConversionState& state) const {
  Mark mark;
  MarkInto(state, mark);
  return mark;
}

// The same written in place: at every end test, where a mark built apart and copied costs
// as much as a copied line's own steps.
void ChunkProcess::MarkInto(const ConversionState& state, Mark& mark) const {
  mark.offset = ChannelReadOffset(kInputChannel);
  mark.lines = ChannelLineNumber(kInputChannel);
  mark.outputBytes = ChannelOutputBytes(kOutputChannel);
  mark.column = ChannelLinePosition(kOutputChannel).column;
  mark.consoleItems = console_.items.size();
  mark.counts = state.objectCounts;
  mark.unmoved = state.unmoved;
  // The coordinates of the objects' lists are gathered apart while each is converted.
  mark.extents = objectsExtents_;
  mark.extents.written.Take(writtenExtent);
  mark.extents.read.Take(readExtent);
}

// The coordinates gathered since they were last forgotten: a run's.
void ChunkProcess::TakeGatheredExtents(PointRunReport& run) {
  run.written = writtenExtent;
  run.read = readExtent;
}

// The coordinates gathered since they were last forgotten, joined to the objects', and
// forgotten.
void ChunkProcess::GatherIntoObjects() {
  objectsExtents_.written.Take(writtenExtent);
  objectsExtents_.read.Take(readExtent);
  ForgetGatheredExtents();
}

// The point lines from start, each converted as a list's point line converts it, for as long
// as they are plain point lines, up to the first line that begins at or past the chunk's
// end. Which list they belong to, and whether they are in one at all, is not known here: the
// main process takes them only inside a list that has at least as many lines left (keeps
// I8). Nothing before a line's mapping can raise; a mapping that does ends the process with
// no result (keeps I3). The read position is left after the line that ended the run.
PointRunReport ChunkProcess::ConvertPointRun(uint64_t start, ConversionState& state) {
  PointRunReport run;
  if (ChannelLinePosition(kOutputChannel).column != 0) return run;
  const uint64_t linesBefore = ChannelLineNumber(kInputChannel);
  const uint64_t outputBefore = ChannelOutputBytes(kOutputChannel);
  run.stop = start;
  run.outputFrom = outputBefore;
  // The run's own coordinates, up to its last line.
  ForgetGatheredExtents();
  while (run.stop < end_ && AtEndOfFile(kInputChannel) == 0) {
    if (!ConvertPlainPointLine(state, kRunPoint)) break;
    const uint64_t at = ChannelReadOffset(kInputChannel);
    // A line whose read reached the last byte of the reading's limit may have been cut
    // there: keeps I3.
    if (giveUpPast_ != plan_.size && at + 1 >= giveUpPast_) break;
    run.stop = at;
    run.lines = ChannelLineNumber(kInputChannel) - linesBefore;
    run.outputBytes = ChannelOutputBytes(kOutputChannel) - outputBefore;
    run.written = writtenExtent;
    if (keepBothExtents) run.read = readExtent;
  }
  if (run.lines != 0) run.start = start;
  return run;
}

// The runs of point lines from start: each run's lines, and after a run that a count line
// ends (a list's next one, as maps write it: blanks and digits), the next run from the line
// after it. The read position where the first object after them is to be looked for comes
// back: after the last run, or start.
uint64_t ChunkProcess::ConvertLeadingRuns(uint64_t start, ConversionState& state) {
  leading_ = {};
  uint64_t at = start;
  for (PointRunReport& run : leading_) {
    RestartInputAt(kInputChannel, at);
    run = ConvertPointRun(at, state);
    if (run.start == kNoStretch) break;
    at = run.stop;
    // The line after the run: a count line leads to the next run.
    RestartInputAt(kInputChannel, at);
    if (at >= end_ || AtEndOfFile(kInputChannel) != 0) break;
    std::string line;
    ReadLine(kInputChannel, line);
    int32_t count = 0;
    if (!TryPlainCount(line, count)) break;
    const uint64_t next = ChannelReadOffset(kInputChannel);
    if (giveUpPast_ != plan_.size && next + 1 >= giveUpPast_) break;
    at = next;
  }
  return at;
}

// The run of a list's lines from its first (first) to where the data loop stands (here).
PointRunReport ChunkProcess::RunFrom(const Mark& first, const Mark& here) const {
  PointRunReport run;
  if (first.column != 0 || here.column != 0 || here.offset <= first.offset) return run;
  run.start = first.offset;
  run.stop = here.offset;
  run.lines = here.lines - first.lines;
  run.outputFrom = first.outputBytes;
  run.outputBytes = here.outputBytes - first.outputBytes;
  return run;
}

// From an end test where no line is held, to the chunk's start: the chunk's end and the
// limit of its reading, its slot once the chunk that had it is taken, the point lines that
// begin it, and the read position, the output and the counts as a process forked at the
// first object's keyword line after them would begin them. Keeps I2.
void ChunkProcess::StartChunk(size_t k, uint64_t start, ConversionState& state) {
  chunk_ = k;
  // The next chunk's runs of point lines begin at its first line, its objects at the first
  // object's keyword line from there (within the search), where this chunk's objects end.
  if (k + 1 == plan_.count) {
    end_ = plan_.size;
    objectsEnd_ = plan_.size;
  } else {
    end_ = ChunkStartNear(kInputChannel, plan_.Target(k + 1), 0).value_or(plan_.Target(k + 1));
    objectsEnd_ = ChunkStartNear(kInputChannel, end_, kKeywordSearchBytes).value_or(end_);
  }
  // The chunk's conversion reads no further than a chunk past its end (keeps I3). It is
  // clean only where it stopped short of that limit's last byte: the reader looks at no
  // byte past where it stands (a line feed after a carriage return is taken when it is
  // there), and the end test looks at the byte where it stands only when that is the last
  // one. So a clean run never saw the limit, and read what the whole file holds.
  giveUpPast_ = std::min(plan_.size, std::max(objectsEnd_, start) + plan_.chunkBytes);
  LimitInputSize(kInputChannel, giveUpPast_);

  slots_->WaitUntilWritable(k);  // Keeps I1.
  files_->WriteInto(slots_->Slot(k), slots_->slotBytes());
  console_.items.clear();
  DropGatheredOutput(kOutputChannel);
  // The chunk's own coordinates only: a chunk before it may not be taken, and its
  // coordinates must not come with this one's. Keeps I2.
  ForgetGatheredExtents();
  state.lineHeld = false;
  state.heldLine.clear();
  inObjects_ = false;
  // The first chunk begins at the first end test, where the main process stands.
  uint64_t objectsFrom = start;
  leading_ = {};
  if (k != 0) {
    const uint64_t after = ConvertLeadingRuns(start, state);
    objectsFrom = ChunkStartNear(kInputChannel, after, kKeywordSearchBytes).value_or(objectsEnd_);
  }
  RestartInputAt(kInputChannel, std::min(objectsFrom, objectsEnd_));
  // The objects' own coordinates only, apart from the runs' before them. Keeps I2.
  ForgetGatheredExtents();
  objectsExtents_ = {};
  objectsStart_ = MarkHere(state);
  lastEndTest_ = objectsStart_;
  endTestLines_ = objectsStart_.lines;
  endTestsToMark_ = kEndTestsPerMark;
  inList_ = false;
  trailingRuns_ = 0;
  inObjects_ = true;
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
    // Every chunk but the first begins at the first line that begins at or after its
    // target, wherever that lies: in a list, its run of point lines begins there.
    const uint64_t start =
        k == 0 ? plan_.dataStart
               : ChunkStartNear(kInputChannel, plan_.Target(k), 0).value_or(kNoChunkStart);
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
  const uint64_t at = ChannelReadOffset(kInputChannel);
  // The reading's limit is the channel's size while a chunk is converted: short of its last
  // byte the file does not end.
  return at >= objectsEnd_ || (at + 1 >= giveUpPast_ && AtEndOfFile(kInputChannel) != 0);
}

// The chunk's result, to the forker, with its objects up to objectsEnd: how clean it is
// (see ChunkReport), 1 or 2 when the process may go on. Keeps I3.
uint32_t ChunkProcess::SendResult(const Mark& objectsEnd, bool endedInside) {
  const uint64_t at = ChannelReadOffset(kInputChannel);
  // Everything it handed over reaches the slot or the spilled bytes.
  FlushOutputChannels();
  ChunkResult result;
  ChunkReport& report = result.report;
  const Mark& begun = objectsStart_;
  report.start = objectsEnd.offset > begun.offset ? begun.offset : kNoStretch;
  report.stop = objectsEnd.offset;
  report.lines = objectsEnd.lines - begun.lines;
  report.startColumn = begun.column;
  report.outputFrom = begun.outputBytes;
  report.outputBytes = objectsEnd.outputBytes - begun.outputBytes;
  report.written = objectsEnd.extents.written;
  report.read = objectsEnd.extents.read;
  for (size_t i = 0; i < report.objectCounts.size(); ++i)
    report.objectCounts[i] = objectsEnd.counts[i] - begun.counts[i];
  for (size_t i = 0; i < report.unmoved.size(); ++i)
    report.unmoved[i] = objectsEnd.unmoved.counts[i] - begun.unmoved.counts[i];
  const bool beforeLimit = giveUpPast_ == plan_.size || at + 1 < giveUpPast_;
  // A process that ended inside a list goes on from the data loop's end test only from the
  // start of an output line: keeps I9.
  const bool atLineStart = !endedInside || ChannelLinePosition(kOutputChannel).column == 0;
  report.clean = beforeLimit && objectsEnd.column == 0 && atLineStart ? (endedInside ? 2 : 1) : 0;
  report.leading = leading_;
  if (endedInside && beforeLimit) report.trailing = trailing_;
  // Items are printed again as items within a line; anything else the main process prints
  // itself.
  console_.items.resize(objectsEnd.consoleItems);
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
  return report.clean;
}

// At the chunk's end its result goes to the forker, and the process goes on with the lane's
// next chunk: at an end test with no line held, it is where the sequential run would be at
// that point, and the next chunk's start puts it where that run is at the next chunk's
// start. That start is an end test too, which may already be that chunk's end. Only a clean
// end (nothing raised, short of the limit, nothing printed but items within a line, channel
// 2 at the start of a line) is such a point: after any other the process ends.
void ChunkProcess::AtEndTest(ConversionState& state) {
  if (leftObject_ || AtChunkEnd(state)) [[unlikely]]
    GoOnToNextChunks(state);
  // The last end test is marked after every object of more than one line, and otherwise at
  // every kEndTestsPerMark-th: a mark at each costs as much as a copied line's own steps. The
  // objects of a chunk that ends inside a list end at the last mark, which is an end test
  // with no line held like any other (I9); the few lines after it are the main process's.
  const uint64_t lines = ChannelLineNumber(kInputChannel);
  if (!state.lineHeld) {
    if (lines > endTestLines_ + 1 || --endTestsToMark_ == 0) {
      MarkInto(state, lastEndTest_);
      endTestsToMark_ = kEndTestsPerMark;
    }
    trailingRuns_ = 0;
  }
  endTestLines_ = lines;
}

// Apart from the end test's own steps, which every line takes.
[[gnu::noinline]] void ChunkProcess::GoOnToNextChunks(ConversionState& state) {
  // Back from an object left inside its list: the lane's next chunk. Keeps I9.
  if (leftObject_) {
    leftObject_ = false;
    BeginLaneChunk(chunk_ + plan_.workers, state);
  }
  while (AtChunkEnd(state)) {
    if (SendResult(MarkHere(state), false) != 1) EndChunkProcess(0);  // Keeps I2, I3.
    BeginLaneChunk(chunk_ + plan_.workers, state);
  }
}

// A list that runs on past the chunk's end for more lines than are quickly converted: the
// chunk ends at the list's line at or past its end, where the next chunk's runs of point
// lines begin. Its objects end at the last end test, the object in hand is the main
// process's own but for its lists, whose lines up to here are runs of point lines. After a
// clean result the process leaves the object unfinished and goes on at the data loop's end
// test with the lane's next chunk; after any other it ends. Keeps I9.
int32_t ChunkProcess::AtPointBoundary(ConversionState& state, const PointPass& pass) {
  if (!inObjects_) return 0;
  if (pass.remaining == 0) {
    // The list's end: its run, while there is room for it and one more.
    if (inList_ && trailingRuns_ + 1 < trailing_.size()) {
      trailing_[trailingRuns_] = RunFrom(listStart_, MarkHere(state));
      TakeGatheredExtents(trailing_[trailingRuns_]);
      ++trailingRuns_;
    }
    GatherIntoObjects();
    inList_ = false;
    return 0;
  }
  const uint64_t linesRunOn =
      std::max(plan_.chunkBytes / kChunkBytesPerListLineRunOn, kLeastListLinesRunOn);
  if (static_cast<uint64_t>(pass.remaining) <= linesRunOn) return 0;
  if (pass.first) {
    // A list too short to end the chunk in keeps no run: the main process converts it with
    // its object. A longer one's coordinates from here on are its run's.
    GatherIntoObjects();
    MarkInto(state, listStart_);
    inList_ = true;
  }
  if (ChannelReadOffset(kInputChannel) < end_) return 0;
  for (size_t i = trailingRuns_; i < trailing_.size(); ++i) trailing_[i] = PointRunReport();
  if (inList_ && listStart_.offset >= lastEndTest_.offset) {
    trailing_[trailingRuns_] = RunFrom(listStart_, MarkHere(state));
    TakeGatheredExtents(trailing_[trailingRuns_]);
  }
  if (SendResult(lastEndTest_, true) != 2) EndChunkProcess(0);
  // The reading is let go of its limit, which the way back to the end test must not meet.
  giveUpPast_ = plan_.size;
  LimitInputSize(kInputChannel, plan_.size);
  inObjects_ = false;
  leftObject_ = true;
  throw LeaveObjectForNextChunk{};
}

}  // namespace geoshift
