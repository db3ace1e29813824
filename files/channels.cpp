#include "files/channels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "core/run_state.h"
#include "files/host_errors.h"
#include "files/line_scan.h"
#include "files/name_resolution.h"
#include "files/output_buffer.h"
#include "host/fault_handler.h"
#include "host/file_system.h"

namespace geoshift {

// Where the channel operations report their failures.
constexpr LocationCode kOpenNameTooLong = MakeLocation(0x20, 1);
constexpr LocationCode kOpenChannelOutOfRange = MakeLocation(0x20, 2);
constexpr LocationCode kOpenChannelInUse = MakeLocation(0x20, 3);
constexpr LocationCode kOpenInputSharing = MakeLocation(0x20, 5);
constexpr LocationCode kOpenOutputSharing = MakeLocation(0x20, 6);
constexpr LocationCode kOpenFailed = MakeLocation(0x20, 8);
constexpr LocationCode kReadChannelOutOfRange = MakeLocation(0x4F, 1);
constexpr LocationCode kReadChannelNotOpen = MakeLocation(0x4F, 2);
constexpr LocationCode kReadLineMemory = MakeLocation(0x50, 1);
constexpr LocationCode kReadLineFailed = MakeLocation(0x50, 2);
constexpr LocationCode kEndTestOutOfRange = MakeLocation(0x2F, 1);
constexpr LocationCode kEndTestNotOpen = MakeLocation(0x2F, 2);
constexpr LocationCode kEndTestReadFailed = MakeLocation(0x2F, 4);
constexpr LocationCode kEndTestNotInput = MakeLocation(0x2F, 5);
constexpr LocationCode kCloseChannelOutOfRange = MakeLocation(0x1E, 1);
// The closing byte, or the close itself, failed for an output file: what was written may
// not all be in the file, so the run must not end as if the file were complete.
constexpr LocationCode kCloseWriteFault = MakeLocation(0x1E, 2);
// A complete output file could not be given its final name.
constexpr LocationCode kCloseNamingFailed = MakeLocation(0x1E, 3);

namespace {

constexpr uint16_t kChannelCount = 256;  // 0 is the console
constexpr size_t kRecordCount = 256;
constexpr size_t kReadWindowSize = 32768;
// A line holds at most this many bytes; one more is error 15.
constexpr size_t kMaxLineLength = 32767;
// Bytes handed to an output channel are gathered up to this many before they are written.
// See docs/behaviour.md, "Output is written in blocks".
constexpr size_t kOutputBufferSize = 65536;
// Room past a full buffer for an item formed in place: a picture print reserves its
// longest item before it knows the item's length, and that must not write the buffer out
// sooner than the item's own hand-over would.
constexpr size_t kOutputRoomAfterBuffer = kQuickOutputRoom;

constexpr char kCarriageReturn = '\x0d';
constexpr char kLineFeed = '\x0a';
constexpr char kEndOfText = '\x1a';  // the closing byte of every written file

// Sharing codes.
constexpr uint16_t kOthersRead = 1;
constexpr uint16_t kOthersWrite = 2;
constexpr uint16_t kOthersReadWrite = 3;
constexpr uint16_t kOthersNothing = 4;  // and every code above

// The file's bytes from windowStart up to windowEnd, read in one host read.
struct ReadWindow {
  std::unique_ptr<char[]> bytes;
  // See docs/behaviour.md, "File sizes and positions are 64-bit".
  uint64_t windowStart = 0;
  uint64_t windowEnd = 0;
  uint64_t hostOffset = 0;  // where the host's file pointer stands
  // The host error of a read that gave the bytes up to windowEnd and then failed: raised
  // when a byte from windowEnd on is wanted, by whatever reads it.
  int failureAtEnd = 0;
};

}  // namespace

// What a hand-over to an output channel changes, kept apart from the rest of its record so
// that an output room can name it.
struct channel_detail::OutputSide {
  OutputBuffer pending;                  // handed over, not yet written
  LocationCode pendingLocation = 0;      // the print whose hand-over came last
  uint16_t pendingStatement = 0;         // and the statement it belongs to
  LinePosition* linePosition = nullptr;  // the record's, for the print's column
};

namespace channel_detail {
struct ChannelRecord;
}  // namespace channel_detail

// One open file. Offsets and sizes are 64-bit so that files past 4 GiB neither wrap nor
// stop short.
struct channel_detail::ChannelRecord {
  bool inUse = false;
  ChannelMode kind = ChannelMode::kInput;
  std::string path;
  std::string workingPath;  // output channels: the file's name until it is complete
  FileHandle handle = -1;
  uint64_t size = 0;      // input channels: the file's size and the read
  uint64_t position = 0;  // position (nothing reads them for output)
  LinePosition linePosition;
  ReadWindow window;                  // input channels
  channel_detail::OutputSide output;  // output channels
  bool writeFailureReported = false;  // a failed write is raised once per channel
  // Output channels: the bytes that reached the file, where the last CR LF among them ends,
  // and whether the last of them is a CR (a line end split between two write-outs).
  uint64_t written = 0;
  uint64_t wholeLinesEnd = 0;
  bool writtenEndsInCarriageReturn = false;
};

namespace {

using channel_detail::ChannelRecord;
using channel_detail::OutputSide;

// The record open on each channel number, or null.
ChannelRecord* channelTable[kChannelCount] = {};
// The output side of each channel open for output, or null (input channels, closed ones).
OutputSide* outputTable[kChannelCount] = {};
// The records the channel table points to.
std::array<ChannelRecord, kRecordCount> channelRecords;

// The lines begun on each channel's file, for the reports that name the map's line. Apart
// from the records, so that the number outlives the close.
std::array<uint64_t, kChannelCount> lineNumbers{};

bool InRange(uint16_t channel) { return channel >= 1 && channel < kChannelCount; }

// The record open on the channel, or nullptr after raising the channel's error (which
// returns only while an error is already being handled).
ChannelRecord* OpenRecord(uint16_t channel, LocationCode outOfRange, LocationCode notOpen) {
  if (!InRange(channel)) {
    RaiseError(kChannelOutOfRange, outOfRange);
    return nullptr;
  }
  ChannelRecord* record = channelTable[channel];
  if (record == nullptr) RaiseError(kChannelNotOpen, notOpen);
  return record;
}

// Moves the window to the file's bytes from offset. False after raising a host failure.
// A read that fails after some bytes keeps them: every line that lies wholly in them is
// read as ever, and the failure is raised where the first byte it could not give is
// wanted, in the line it falls in, without asking the host again. So what is converted and
// which line and statement are named depend only on where the file cannot be read, not on
// where a window happened to begin. See docs/behaviour.md, "A read error keeps every line
// before it".
bool RefillWindow(ChannelRecord& record, uint64_t offset, LocationCode location) {
  ReadWindow& window = record.window;
  FileSystem& files = TheFileSystem();
  if (window.failureAtEnd != 0 && offset == window.windowEnd) {
    RaiseHostError(window.failureAtEnd, HostOperation::kRead, location);
    return false;
  }
  window.failureAtEnd = 0;
  if (window.hostOffset != offset) {
    if (const int error = files.Seek(record.handle, offset)) {
      RaiseHostError(error, HostOperation::kRead, location);
      return false;
    }
    window.hostOffset = offset;
  }
  size_t got = 0;
  const int error = files.Read(record.handle, window.bytes.get(), kReadWindowSize, got);
  window.hostOffset += got;
  window.windowStart = offset;
  window.windowEnd = offset + got;
  // No byte where the size noted at open promised more: the file was cut meanwhile, and
  // its end is here. See docs/behaviour.md, "An input that shrinks ends where it ends".
  if (error == 0 && got == 0 && offset < record.size) record.size = offset;
  if (error != 0) {
    // Where the host's pointer stands after a failure is not known: the next read seeks.
    window.hostOffset = UINT64_MAX;
    if (got != 0) {
      window.failureAtEnd = error;
      return true;
    }
    RaiseHostError(error, HostOperation::kRead, location);
    return false;
  }
  return true;
}

// The bytes the window holds from offset on, as far as the file's size: refilled when
// offset lies outside it. Empty at the end of the file or after a raised host failure.
std::string_view WindowFrom(ChannelRecord& record, uint64_t offset, LocationCode location) {
  ReadWindow& window = record.window;
  const bool inside = offset >= window.windowStart && offset < window.windowEnd;
  if (!inside && !RefillWindow(record, offset, location)) return {};
  if (offset >= window.windowEnd) return {};
  const uint64_t end = std::min(window.windowEnd, record.size);
  if (offset >= end) return {};
  return std::string_view(window.bytes.get() + (offset - window.windowStart),
                          static_cast<size_t>(end - offset));
}

// How many of the count bytes, which follow bytes that ended in a CR when
// afterCarriageReturn, reach up to and including their last CR LF; 0 when they hold none.
size_t UpToLastLineEnd(const char* bytes, size_t count, bool afterCarriageReturn) {
  for (size_t end = count; end > 0;) {
    const void* found = memrchr(bytes, kLineFeed, end);
    if (found == nullptr) return 0;
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - bytes);
    if (at > 0 ? bytes[at - 1] == kCarriageReturn : afterCarriageReturn) return at + 1;
    end = at;
  }
  return 0;
}

// Notes the line ends among count bytes that have just reached the file.
void NoteWritten(ChannelRecord& record, const char* bytes, size_t count) {
  if (count == 0) return;
  const size_t lines = UpToLastLineEnd(bytes, count, record.writtenEndsInCarriageReturn);
  if (lines != 0) record.wholeLinesEnd = record.written + lines;
  record.writtenEndsInCarriageReturn = bytes[count - 1] == kCarriageReturn;
  record.written += count;
}

// Writes what was handed over and not yet written. Returns whether everything reached the
// file; bytes the host refused stay gathered, so nothing handed over is dropped. `formed`
// bytes of an item being handed over, formed after the gathered ones, are kept after them.
// See docs/behaviour.md, "A failed write-out is raised at the last print".
// The file must still be as long as what was written to it: one that another program cut
// or lengthened meanwhile would take the bytes after a hole or amid its own, so it is
// refused as a write fault. See docs/behaviour.md, "An output changed by another program".
// A full buffer is written only up to the last boundary of a block of the file (a
// multiple of kOutputBufferSize), so that every block lands on the file system's large
// pages: a write that ends inside one makes the next one start there, which costs the file
// system nearly half as much again as the copy itself. The rest, less than a block, waits
// for the next write-out; everything else (a flush, a close, a report) writes all that was
// gathered, and the next block is aligned again. See docs/behaviour.md, "Output is written
// in blocks".
enum class WriteOut { kEverything, kWholeBlocks };
constexpr uint64_t kFileBlock = kOutputBufferSize;

// How many of the count gathered bytes, which follow the written ones, reach up to the last
// block boundary of the file among them; 0 when they reach none. A write-out of everything
// (a timed one, a flush before a wait) leaves the file off a boundary, and the next bytes
// may then be too few to reach the next one: they wait.
// See docs/behaviour.md, "Output is written in blocks".
size_t UpToLastBlockBoundary(uint64_t written, size_t count) {
  const uint64_t end = written + count;
  const uint64_t boundary = end - end % kFileBlock;
  return boundary > written ? static_cast<size_t>(boundary - written) : 0;
}

// The outcome of a write-out: the host's error, and whether the file was found changed by
// another program (then nothing was written).
struct WriteOutcome {
  int error = 0;
  bool changedElsewhere = false;
  bool ok() const { return error == 0 && !changedElsewhere; }
};

// Writes count bytes from `from` to the record's file after those written, and then lets
// `settle` drop or keep what was handed over with the count written (0 when nothing was),
// before any fault report (which would write them again) can come.
template <typename Settle>
WriteOutcome WriteOutFrom(ChannelRecord& record, const char* from, size_t count, Settle settle) {
  FileSystem& files = TheFileSystem();
  uint64_t onDisk = 0;
  WriteOutcome outcome;
  outcome.error = files.Size(record.handle, onDisk);
  outcome.changedElsewhere = outcome.error == 0 && onDisk != record.written;
  FaultReportHold hold;
  size_t written = 0;
  if (outcome.ok()) {
    outcome.error = files.Write(record.handle, from, count, written);
    NoteWritten(record, from, written);
  }
  settle(written);
  return outcome;
}

// Raises a failed write-out, once for the record.
void ReportWriteOut(ChannelRecord& record, const WriteOutcome& outcome);

bool WritePending(ChannelRecord& record, size_t formed = 0,
                  WriteOut extent = WriteOut::kEverything) {
  if (record.output.pending.empty()) return true;
  size_t count = record.output.pending.size();
  if (extent == WriteOut::kWholeBlocks) {
    count = UpToLastBlockBoundary(record.written, count);
    if (count == 0) return true;
  }
  OutputBuffer& pending = record.output.pending;
  const WriteOutcome outcome = WriteOutFrom(record, pending.data(), count,
                                            [&](size_t written) { pending.Drop(written, formed); });
  if (outcome.ok()) return true;
  ReportWriteOut(record, outcome);
  return false;
}

void ReportWriteOut(ChannelRecord& record, const WriteOutcome& outcome) {
  if (record.writeFailureReported) return;
  record.writeFailureReported = true;
  if (outcome.changedElsewhere) {
    RaiseError(kDiskFull, record.output.pendingLocation);
  } else {
    RaiseHostError(outcome.error, HostOperation::kWrite, record.output.pendingLocation);
  }
}

// Gives the record back. Its file is closed; an output file receives its closing byte, but
// only after everything handed over, so a file that could not be completed does not look
// complete. The record is released before a failure is raised, so that the end of the run
// does not close the host file a second time.
// See docs/behaviour.md, "A failed closing byte is a write fault".
// An output file closed whole while no error is handled (the driver's close at its end) is
// complete: it takes its final name then, before the close lets go of its lock. Closed in
// any other way (a stop) it keeps its working name. A close that fails after the naming
// gives the name back, so that the final name stands only for a complete file.
// See docs/behaviour.md, "The final name only for a finished map".
void CloseRecord(uint16_t channel, ChannelRecord& record) {
  FileSystem& files = TheFileSystem();
  const bool output = record.kind == ChannelMode::kOutput;
  int writeFault = 0;
  if (output && WritePending(record)) {
    size_t written = 0;
    writeFault = files.Write(record.handle, &kEndOfText, 1, written);
  }
  const bool complete = output && writeFault == 0 && !TheRunState().errorActive;
  const int namingError =
      complete ? files.NameFinished(record.handle, record.workingPath, record.path) : 0;
  // close(2) may be where a delayed write error shows; for an input file nothing is lost.
  const int closeError = files.Close(record.handle);
  if (output && writeFault == 0) writeFault = closeError;
  if (complete && namingError == 0 && closeError != 0) {
    files.TakeBackFinishedName(record.path, record.workingPath);
  }
  record = ChannelRecord{};
  channelTable[channel] = nullptr;
  outputTable[channel] = nullptr;
  // While an error is handled or the run ends the failure changes nothing: not recorded.
  if (TheRunState().errorActive) return;
  if (writeFault != 0) {
    RaiseHostError(writeFault, HostOperation::kWrite, kCloseWriteFault);
  } else if (namingError != 0) {
    RaiseHostError(namingError, HostOperation::kWrite, kCloseNamingFailed);
  }
}

// See docs/behaviour.md, "Sharing codes are advisory locks".
ShareLock LockForSharing(uint16_t sharing) {
  if (sharing == kOthersRead) return ShareLock::kShared;
  if (sharing >= kOthersNothing) return ShareLock::kExclusive;
  return ShareLock::kNone;
}

// Opens the host file for the record; false after raising the failure (the host file is
// then closed again).
bool OpenHostFile(ChannelRecord& record, const std::string& resolvedName, ChannelMode mode,
                  uint16_t sharing) {
  FileSystem& files = TheFileSystem();
  std::string absolute;
  int error = HostPathOfTypedName(resolvedName, absolute);
  FileHandle handle = -1;
  // A new file is written under a working name of its own until it is complete.
  // See docs/behaviour.md, "The final name only for a finished map".
  const std::string workingPath = absolute + std::string(kUnfinishedSuffix);
  if (error == 0) {
    error = mode == ChannelMode::kInput ? files.OpenForReading(absolute, handle)
                                        : files.CreateUnfinished(absolute, workingPath, handle);
  }
  if (error != 0) {
    RaiseHostError(error, HostOperation::kOpen, kOpenFailed);
    return false;
  }
  uint64_t size = 0;
  error = files.Lock(handle, LockForSharing(sharing));
  if (error == 0) error = files.Size(handle, size);
  if (error != 0) {
    files.Close(handle);
    RaiseHostError(error, HostOperation::kOpen, kOpenFailed);
    return false;
  }
  try {
    if (mode == ChannelMode::kInput) {
      record.window.bytes = std::make_unique<char[]>(kReadWindowSize);
    } else {
      record.output.pending.Allocate(kOutputBufferSize + kOutputRoomAfterBuffer);
    }
    record.path = std::move(absolute);
    if (mode == ChannelMode::kOutput) record.workingPath = workingPath;
  } catch (const std::bad_alloc&) {
    files.Close(handle);
    record = ChannelRecord{};
    RaiseError(kOutOfMemory, kOpenFailed);
    return false;
  }
  record.kind = mode;
  record.handle = handle;
  record.size = size;
  record.position = 0;
  record.linePosition = LinePosition{};
  return true;
}

// Appends bytes to the line being read, up to its limit. False after raising error 15.
bool StoreLineBytes(std::string& line, std::string_view bytes, uint64_t& offset) {
  const size_t room = kMaxLineLength - line.size();
  const bool fits = bytes.size() <= room;
  if (!fits) bytes = bytes.substr(0, room);
  line.append(bytes);
  offset += bytes.size();
  if (!fits) RaiseError(kTextTooLong, kReadLineFailed);
  return fits;
}

// Collects the next line from offset into line; offset ends past every consumed byte.
// The line is taken from the window in runs of ordinary bytes rather than 256 bytes at a
// time: a carriage return at the end of any piece looks at the file's next byte, so where
// the pieces end never changes a line, and one scan per run is what keeps reading fast.
void CollectLine(ChannelRecord& record, std::string& line, uint64_t& offset) {
  while (offset < record.size) {
    const std::string_view bytes = WindowFrom(record, offset, kReadLineFailed);
    if (bytes.empty()) return;  // the file ended early (or the host failed)
    const size_t text = FindLineControl(bytes.data(), bytes.size());
    if (!StoreLineBytes(line, bytes.substr(0, text), offset)) return;
    if (text == bytes.size()) continue;
    switch (bytes[text]) {
      case '\0': {
        // Dropped, and a run of them at once: a file padded with NULs reads at the speed
        // of the disk, not of one byte at a time.
        size_t end = text + 1;
        for (uint64_t word = 0; end + sizeof word <= bytes.size(); end += sizeof word) {
          std::memcpy(&word, bytes.data() + end, sizeof word);
          if (word != 0) break;
        }
        while (end < bytes.size() && bytes[end] == '\0') ++end;
        offset += end - text;
        break;
      }
      case kEndOfText:
        if (offset + 1 == record.size) {
          ++offset;  // the file's last byte ends the line
          return;
        }
        if (!StoreLineBytes(line, bytes.substr(text, 1), offset)) return;
        break;
      case kLineFeed:  // a line feed with no carriage return before it ends the line too
        ++offset;
        return;
      case kCarriageReturn: {  // the line end, with the line feed after it
        ++offset;
        if (offset >= record.size) return;
        // The line feed is nearly always in the same piece; only at its end is the window
        // asked for the next byte.
        if (text + 1 < bytes.size()) {
          if (bytes[text + 1] == kLineFeed) ++offset;
          return;
        }
        const std::string_view next = WindowFrom(record, offset, kReadLineFailed);
        if (!next.empty() && next[0] == kLineFeed) ++offset;
        return;
      }
    }
  }
}

// The general reader: every check of the record, then the line byte by byte under the line
// rules, through the window. Kept out of line, so that the fast path below, which leaves
// everything unusual to it, sets up no frame of its own.
[[gnu::noinline]] void ReadLineInGeneral(uint16_t channel, std::string& line) {
  line.clear();  // the caller's capacity is kept, so steady reading allocates nothing
  ChannelRecord* record = OpenRecord(channel, kReadChannelOutOfRange, kReadChannelNotOpen);
  if (record == nullptr) return;
  if (record->kind != ChannelMode::kInput) return RaiseError(kWrongChannelMode, kReadLineFailed);
  if (record->position >= record->size) return RaiseError(kReadPastEnd, kReadLineFailed);
  ++lineNumbers[channel];
  uint64_t offset = record->position;
  try {
    CollectLine(*record, line, offset);
  } catch (const std::bad_alloc&) {
    record->position = offset;
    return RaiseError(kOutOfMemory, kReadLineMemory);
  }
  // Not a byte where one was due: the file was cut before this line, which is past its end.
  if (offset == record->position && offset >= record->size) {
    return RaiseError(kReadPastEnd, kReadLineFailed);
  }
  record->position = offset;
}

// The common case of a line, found in one go: the rest of the window holds the whole line,
// and its first control byte is a line feed, or a carriage return with a byte after it in
// the window. Then no 0x00 is to be dropped, no 0x1A can be the file's last byte, the line
// feed test needs no byte from outside the window, and the line is exactly the bytes before
// the carriage return, fewer than the window holds and so within the line's limit. That is
// what the general reader gives, however its pieces fall, and the position after it is the
// same. False, with nothing changed, for anything else; an output channel's window is empty.
static_assert(kReadWindowSize - 2 <= kMaxLineLength, "a line found in the window fits");
inline bool FindLineInWindow(const ChannelRecord& record, WindowLine& found) {
  if (record.kind != ChannelMode::kInput) return false;
  const ReadWindow& window = record.window;
  const uint64_t offset = record.position;
  const uint64_t end = std::min(window.windowEnd, record.size);
  if (offset < window.windowStart || offset >= end) return false;
  const char* from = window.bytes.get() + (offset - window.windowStart);
  const size_t count = static_cast<size_t>(end - offset);
  const size_t text = FindLineControl(from, count);
  if (text >= count) return false;
  const bool lineFeed = from[text] == kLineFeed;
  if (!lineFeed && (text + 1 >= count || from[text] != kCarriageReturn)) return false;
  found.text = std::string_view(from, text);
  found.next = offset + text + (!lineFeed && from[text + 1] == kLineFeed ? 2 : 1);
  return true;
}

// The line found in the window, taken into line. Flattened, so that the line's append is
// inlined as well (called, it costs as much as the rest of the line), and the compiler sees
// that it never needs to grow the text.
[[gnu::flatten]] bool TakeLineFromWindow(ChannelRecord& record, std::string& line) {
  WindowLine found;
  if (!FindLineInWindow(record, found)) return false;
  // A line that needs more room than the caller's text has is left to the general reader,
  // which grows it and reports a lack of memory; here nothing allocates or fails.
  if (found.text.size() > line.capacity()) return false;
  line.assign(found.text);
  record.position = found.next;
  return true;
}

}  // namespace

void OpenChannel(std::string_view name, ChannelMode mode, uint16_t sharing, uint16_t channel) {
  name = name.substr(0, name.find('\0'));
  // See docs/behaviour.md, "The 260-byte limit is on the name as given".
  if (name.size() > kMaxFileNameLength) return RaiseError(kBadFileName, kOpenNameTooLong);
  if (!InRange(channel)) return RaiseError(kChannelOutOfRange, kOpenChannelOutOfRange);
  if (channelTable[channel] != nullptr) {
    return RaiseError(kChannelAlreadyOpen, kOpenChannelInUse);
  }
  if (mode == ChannelMode::kInput) {
    if (sharing == kOthersWrite) return RaiseError(kWrongChannelMode, kOpenInputSharing);
    if (sharing == 0) sharing = kOthersReadWrite;
  } else {
    if (sharing == kOthersWrite || sharing == kOthersReadWrite) {
      return RaiseError(kWrongChannelMode, kOpenOutputSharing);
    }
    if (sharing == 0) sharing = kOthersRead;
  }
  const ResolvedName resolved = ResolveFileName(name);
  if (resolved.error != 0) return RaiseError(resolved.error, kOpenFailed);
  const auto free = std::find_if(channelRecords.begin(), channelRecords.end(),
                                 [](const ChannelRecord& r) { return !r.inUse; });
  if (free == channelRecords.end()) return RaiseError(kTooManyFiles, kOpenFailed);
  // This host has no drives: a name that still begins with one names nothing there is.
  // See docs/behaviour.md, "A name with a drive is error 72".
  if (resolved.hasDrive) return RaiseError(kNoSuchDrive, kOpenFailed);
  if (!OpenHostFile(*free, resolved.name, mode, sharing)) return;
  if (mode == ChannelMode::kOutput) {
    // From the first output file on, a fault report first writes out what was gathered.
    static const bool hookSet = (SetFaultOutputFlushHook(&FlushOutputChannelsAfterFault), true);
    (void)hookSet;
  }
  free->inUse = true;
  channelTable[channel] = &*free;
  lineNumbers[channel] = 0;
  if (mode == ChannelMode::kOutput) {
    free->output.linePosition = &free->linePosition;
    outputTable[channel] = &free->output;
  }
}

void ReadLine(uint16_t channel, std::string& line) {
  ChannelRecord* record = InRange(channel) ? channelTable[channel] : nullptr;
  if (record != nullptr && TakeLineFromWindow(*record, line)) {
    ++lineNumbers[channel];
    return;
  }
  ReadLineInGeneral(channel, line);
}

bool PeekLineInWindow(uint16_t channel, WindowLine& line) {
  const ChannelRecord* record = InRange(channel) ? channelTable[channel] : nullptr;
  return record != nullptr && FindLineInWindow(*record, line);
}

void TakePeekedLine(uint16_t channel, const WindowLine& line) {
  ++lineNumbers[channel];
  channelTable[channel]->position = line.next;
}

uint64_t ChannelLineNumber(uint16_t channel) { return InRange(channel) ? lineNumbers[channel] : 0; }

uint64_t ChannelReadOffset(uint16_t channel) {
  const ChannelRecord* record = InRange(channel) ? channelTable[channel] : nullptr;
  return record != nullptr && record->kind == ChannelMode::kInput ? record->position : 0;
}

int16_t AtEndOfFile(uint16_t channel) {
  ChannelRecord* record = OpenRecord(channel, kEndTestOutOfRange, kEndTestNotOpen);
  if (record == nullptr) return -1;
  if (record->kind != ChannelMode::kInput) {
    RaiseError(kWrongChannelMode, kEndTestNotInput);
    return -1;
  }
  if (record->position >= record->size) return -1;
  if (record->size - record->position > 1) return 0;
  // One byte is left: a closing 0x1A, or nothing at all, is the end.
  const std::string_view last = WindowFrom(*record, record->position, kEndTestReadFailed);
  return last.empty() || last[0] == kEndOfText ? -1 : 0;
}

// A hand-over gathers its bytes and writes the buffer out before them when they would take
// it past kOutputBufferSize, and after them when it is full. The reservation writes out
// first only when the room asked for is not there (the buffer holds more than
// kOutputBufferSize + kOutputRoomAfterBuffer - count bytes), when the hand-over would do it
// anyway; it is then not done a second time.
namespace {

// Room for count bytes at the end of a channel's gathered output, and whether making it
// wrote the gathered bytes out.
struct Reservation {
  ChannelRecord* record = nullptr;
  char* bytes = nullptr;  // null when refused
  bool flushed = false;
};

// The reservation when the channel refuses or the room is not there, behind an unlikely
// branch.
Reservation ReserveSlowly(uint16_t channel, size_t count, LocationCode printLocation) {
  ChannelRecord* record = OpenRecord(channel, printLocation, printLocation);
  if (record == nullptr) return {};
  if (record->kind != ChannelMode::kOutput) {
    RaiseError(kWrongChannelMode, printLocation);
    return {};
  }
  Reservation room;
  room.record = record;
  if (count > record->output.pending.capacity() - record->output.pending.size()) {
    record->output.pendingLocation = printLocation;
    record->output.pendingStatement = TheRunState().statementNumber;
    // Whole blocks where that makes the room; else everything, so that the buffer grows
    // only after a failed write.
    OutputBuffer& pending = record->output.pending;
    if (WritePending(*record, 0, WriteOut::kWholeBlocks) &&
        count > pending.capacity() - pending.size()) {
      WritePending(*record);
    }
    room.flushed = true;
  }
  try {
    room.bytes = record->output.pending.Room(count);
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory, printLocation);
    return {};
  }
  return room;
}

}  // namespace

// A print whose bytes do not fit behind the gathered ones writes those out first, and then
// needs only a buffer of count bytes (ReserveSlowly); one that fits needs nothing.
bool HaveOutputRoomFor(uint16_t channel, size_t count) {
  ChannelRecord* record = InRange(channel) ? channelTable[channel] : nullptr;
  if (record == nullptr || record->kind != ChannelMode::kOutput) return true;
  OutputBuffer& pending = record->output.pending;
  if (count <= pending.capacity()) return true;
  try {
    pending.Room(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

namespace {

Reservation Reserve(uint16_t channel, size_t count, LocationCode printLocation) {
  ChannelRecord* record = InRange(channel) ? channelTable[channel] : nullptr;
  if (record == nullptr || record->kind != ChannelMode::kOutput ||
      count > record->output.pending.capacity() - record->output.pending.size()) [[unlikely]] {
    return ReserveSlowly(channel, count, printLocation);
  }
  Reservation room;
  room.record = record;
  room.bytes = record->output.pending.Room(count);  // there is room: nothing can fail
  return room;
}

// The rest of a hand-over that writes the buffer out.
void CommitWritingOut(const Reservation& room, size_t used) {
  ChannelRecord& record = *room.record;
  if (!room.flushed && record.output.pending.size() + used > kOutputBufferSize) {
    WritePending(record, used, WriteOut::kWholeBlocks);
  }
  record.output.pending.Add(used);
  if (record.output.pending.size() >= kOutputBufferSize) {
    WritePending(record, 0, WriteOut::kWholeBlocks);
  }
}

void Commit(const Reservation& room, size_t used, LocationCode printLocation) {
  ChannelRecord& record = *room.record;
  record.output.pendingLocation = printLocation;
  record.output.pendingStatement = TheRunState().statementNumber;
  if (record.output.pending.size() + used >= kOutputBufferSize) [[unlikely]]
    return CommitWritingOut(room, used);
  record.output.pending.Add(used);
}

}  // namespace

namespace {

// A hand-over of a buffer's worth or more into a buffer that the reservation has written out
// whole: the write-out after its copy would write the bytes up to the file's last block
// boundary among them from the buffer's start, so they are written straight from where they
// are (a chunk's output, handed over from memory shared with its process, is megabytes), and
// only the bytes that write leaves are copied in, as that write-out would leave them. The file
// receives the same writes, and the same failure is raised after them. Whether it was done.
bool HandOverInPlace(const Reservation& room, std::string_view bytes, LocationCode printLocation) {
  ChannelRecord& record = *room.record;
  OutputBuffer& pending = record.output.pending;
  if (!room.flushed || !pending.empty() || bytes.size() < kOutputBufferSize) return false;
  const size_t blocks = UpToLastBlockBoundary(record.written, bytes.size());
  if (blocks == 0) return false;
  record.output.pendingLocation = printLocation;
  record.output.pendingStatement = TheRunState().statementNumber;
  const WriteOutcome outcome = WriteOutFrom(record, bytes.data(), blocks, [&](size_t written) {
    // The reservation made room for every byte.
    std::memcpy(room.bytes, bytes.data() + written, bytes.size() - written);
    pending.Add(bytes.size() - written);
  });
  if (!outcome.ok()) ReportWriteOut(record, outcome);
  return true;
}

}  // namespace

void WriteToChannel(uint16_t channel, std::string_view bytes, LocationCode printLocation) {
  const Reservation room = Reserve(channel, bytes.size(), printLocation);
  if (room.bytes == nullptr) return;
  if (room.flushed && HandOverInPlace(room, bytes, printLocation)) [[unlikely]]
    return;
  if (!bytes.empty()) std::memcpy(room.bytes, bytes.data(), bytes.size());
  Commit(room, bytes.size(), printLocation);
}

// The room lies within what a reservation would find without writing anything out, and a
// commit of at most count bytes leaves the gathered bytes below kOutputBufferSize: Commit
// would only add them and note the location.
OutputRoom QuickOutputRoom(uint16_t channel, size_t count) {
  static_assert(kQuickOutputRoom <= kOutputRoomAfterBuffer);
  OutputSide* const output = channel < kChannelCount ? outputTable[channel] : nullptr;
  if (output == nullptr || output->pending.size() + count >= kOutputBufferSize) [[unlikely]] {
    return {};
  }
  return OutputRoom{output->pending.Tail(), output->linePosition, output};
}

void CommitOutputRoom(const OutputRoom& room, size_t used, LocationCode printLocation) {
  room.output->pending.Add(used);
  room.output->pendingLocation = printLocation;
  room.output->pendingStatement = TheRunState().statementNumber;
}

void CloseChannels(std::initializer_list<uint16_t> channels) {
  auto closeOne = [](uint16_t channel) {
    if (ChannelRecord* record = channelTable[channel]) CloseRecord(channel, *record);
  };
  if (channels.size() == 0) {
    for (uint16_t channel = 1; channel < kChannelCount; ++channel) closeOne(channel);
    return;
  }
  for (uint16_t channel : channels) {
    if (!InRange(channel)) return RaiseError(kChannelOutOfRange, kCloseChannelOutOfRange);
    closeOne(channel);
  }
}

namespace {
ChannelRecord* InputRecord(uint16_t channel) {
  ChannelRecord* record = InRange(channel) ? channelTable[channel] : nullptr;
  return record != nullptr && record->kind == ChannelMode::kInput ? record : nullptr;
}
}  // namespace

void RestartInputAt(uint16_t channel, uint64_t offset) {
  ChannelRecord* record = InputRecord(channel);
  if (record == nullptr) return;
  record->position = offset;
  record->window.windowStart = 0;
  record->window.windowEnd = 0;
  record->window.failureAtEnd = 0;
  // No offset is ever here: the next refill seeks.
  record->window.hostOffset = UINT64_MAX;
}

void SkipInputTo(uint16_t channel, uint64_t offset, uint64_t lines) {
  ChannelRecord* record = InputRecord(channel);
  if (record == nullptr || offset < record->position) return;
  record->position = offset;
  lineNumbers[channel] += lines;
}

void DropGatheredOutput(uint16_t channel) {
  if (!InRange(channel)) return;
  ChannelRecord* record = channelTable[channel];
  if (record == nullptr || record->kind != ChannelMode::kOutput) return;
  record->output.pending.Cut(0);
  record->written = 0;
  record->wholeLinesEnd = 0;
  record->writtenEndsInCarriageReturn = false;
}

uint64_t ChannelOutputBytes(uint16_t channel) {
  if (!InRange(channel)) return 0;
  const ChannelRecord* record = channelTable[channel];
  if (record == nullptr || record->kind != ChannelMode::kOutput) return 0;
  return record->written + record->output.pending.size();
}

uint64_t ChannelInputSize(uint16_t channel) {
  const ChannelRecord* record = InputRecord(channel);
  return record != nullptr ? record->size : 0;
}

void LimitInputSize(uint16_t channel, uint64_t size) {
  if (ChannelRecord* record = InputRecord(channel)) record->size = size;
}

bool IsChannelOpen(uint16_t channel) {
  return InRange(channel) && channelTable[channel] != nullptr;
}

LinePosition& ChannelLinePosition(uint16_t channel) {
  if (IsChannelOpen(channel)) return channelTable[channel]->linePosition;
  // Asked only for open channels; anything else gets a position that leads nowhere.
  static LinePosition nowhere;
  nowhere = LinePosition{};
  return nowhere;
}

void FlushOutputChannels() {
  for (ChannelRecord* record : channelTable) {
    if (record == nullptr || record->kind != ChannelMode::kOutput) continue;
    if (record->output.pending.empty()) continue;
    // A write-out between prints belongs to the print that handed its last bytes over:
    // a failure is reported there, not at whatever statement ran when the time was up.
    // See docs/behaviour.md, "A timed write-out fails at the last print".
    struct AtStatement {
      uint16_t& number;
      const uint16_t current = number;
      ~AtStatement() { number = current; }
    } atLastPrint{TheRunState().statementNumber};
    atLastPrint.number = record->output.pendingStatement;
    WritePending(*record);
  }
}

void CutOutputChannelsToWholeLines() {
  FileSystem& files = TheFileSystem();
  for (ChannelRecord* record : channelTable) {
    if (record == nullptr || record->kind != ChannelMode::kOutput) continue;
    OutputBuffer& pending = record->output.pending;
    const size_t keep =
        UpToLastLineEnd(pending.data(), pending.size(), record->writtenEndsInCarriageReturn);
    pending.Cut(keep);
    if (!WritePending(*record)) continue;  // not written: no closing byte will follow
    if (keep == 0 && record->written > record->wholeLinesEnd &&
        files.Truncate(record->handle, record->wholeLinesEnd) == 0) {
      record->written = record->wholeLinesEnd;
      record->writtenEndsInCarriageReturn = false;
    }
  }
}

void FlushOutputChannelsAfterFault() {
  // Nothing is taken off the gathered bytes: the process ends right after this.
  for (ChannelRecord* record : channelTable) {
    if (record == nullptr || record->kind != ChannelMode::kOutput) continue;
    size_t written = 0;
    TheFileSystem().Write(record->handle, record->output.pending.data(),
                          record->output.pending.size(), written);
  }
}

}  // namespace geoshift
