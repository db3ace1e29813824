// Whole conversions in this process with the host's file operations failing by countdown:
// the Nth open, lock, size, seek, read, write or close fails, for N = 1, 2, ... until a
// conversion no longer reaches the failure, once failing only once and once failing from
// then on. After each: the report names the statement and the error, the run ends with
// status 1, and the output holds exactly what was handed over before the failure.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conversion/driver_state.h"
#include "core/error_record.h"
#include "driver/conversion_driver.h"
#include "files/channels.h"
#include "host/settings_store.h"
#include "run/run_control.h"
#include "testing/forwarding_file_system.h"
#include "testing/memory_settings_store.h"
#include "testing/temp_config_home.h"
#include "testing/transcript_console.h"
#include "tests/countdown_file_system.h"
#include "tests/map_run.h"
#include "tests/sample_maps.h"

namespace geoshift::testing {
namespace {

// A transcript console that answers the questions from a list; once the list is used up
// the window counts as closed.
class AnsweringConsole : public TranscriptConsole {
 public:
  AnsweringConsole(ConsoleScript& script, std::deque<std::string> answers)
      : TranscriptConsole(script), answers_(std::move(answers)) {}
  std::optional<std::string> ReadLine() override {
    if (answers_.empty()) return std::nullopt;
    std::string answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

 private:
  std::deque<std::string> answers_;
};

// The answers of the sample, with the map named by its absolute path (no extension).
std::deque<std::string> AnswersFor(const std::string& base) {
  std::deque<std::string> answers;
  std::string text = SampleAnswers(base);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    answers.push_back(text.substr(start, end - start));
  }
  return answers;
}

// One run of the driver in this process on the map in a folder of its own.
class InProcessRun {
 public:
  explicit InProcessRun(const RepeatedMap& map) {
    folder_.Write("town.mif", map.input);
    base_ = (folder_.path() / "town").string();
  }
  int Run(ConsoleScript& script) {
    TheConversionState() = ConversionState{};
    auto console = std::make_unique<AnsweringConsole>(script, AnswersFor(base_));
    return RunProgram("/usr/bin/geoshift", runConversion, std::move(console));
  }
  // The new map under its final name, which only a complete one has; what a stopped run
  // left under its working name; and where the map is written until it is complete.
  std::optional<std::string> Output() const { return folder_.Read("town_new.mif"); }
  std::optional<std::string> StoppedOutput() const { return folder_.Read("town_new.mif.partial"); }
  std::string OutputPath() const { return base_ + "_new.mif"; }
  std::string WorkingPath() const { return OutputPath() + ".partial"; }
  void RemoveOutput() const {
    std::filesystem::remove(OutputPath());
    std::filesystem::remove(WorkingPath());
  }
  void WriteBeside(std::string_view name, std::string_view bytes) const {
    folder_.Write(name, bytes);
  }
  std::optional<std::string> Read(std::string_view name) const { return folder_.Read(name); }

 private:
  MapFolder folder_;
  std::string base_;
};

struct InjectionCase {
  FileOperation operation;
  int hostError;
  uint16_t error;  // the error number the report shows
};

// One host error per kind of operation, with the error number it must be reported as.
constexpr InjectionCase kInjections[] = {
    {FileOperation::kOpen, EACCES, kAccessRefused},
    {FileOperation::kLock, EWOULDBLOCK, kAccessRefused},
    {FileOperation::kSize, EIO, kInternalFailure},
    {FileOperation::kSeek, EIO, kReadPastEnd},
    {FileOperation::kRead, EIO, kReadPastEnd},
    {FileOperation::kWrite, ENOSPC, kDiskFull},
    {FileOperation::kClose, EIO, kDiskFull},
};

// The statements of the opens and of the closing of all channels.
constexpr uint16_t kOpenInputStatement = 57;
constexpr uint16_t kOpenOutputStatement = 58;
constexpr uint16_t kCloseStatement = 246;
constexpr uint16_t kEndStatement = 247;

bool AtAnOpen(uint16_t statement) {
  return statement == kOpenInputStatement || statement == kOpenOutputStatement;
}

// The bytes up to and including their last CR LF.
std::string WholeLinesOf(const std::string& bytes) {
  const size_t end = bytes.rfind("\r\n");
  return end == std::string::npos ? std::string() : bytes.substr(0, end + 2);
}

// What a stop leaves after the bytes that reached the file: whole lines, then the closing
// byte.
void ExpectWholeLinesAndClosingByte(const RepeatedMap& map, const std::string& output) {
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.back(), '\x1a');
  const std::string kept = output.substr(0, output.size() - 1);
  EXPECT_TRUE(map.IsConvertedPrefix(kept)) << kept.size() << " bytes";
  EXPECT_TRUE(kept.empty() || kept.ends_with("\r\n")) << kept.size() << " bytes";
}

class FaultInjection : public ::testing::Test {
 protected:
  // Enough copies that the input takes several reads and the output several writes.
  static constexpr int kCopies = 160;
  FaultInjection() : map_(RepeatedSampleMap(kCopies)), run_(map_) {}

  // What the output must hold after the failure the countdown injected.
  void ExpectOutputAfter(const InjectionCase& c, bool persistent, const CountdownFileSystem& files,
                         const std::string& output) {
    const std::string& whole = map_.converted;
    switch (c.operation) {
      case FileOperation::kOpen:
      case FileOperation::kLock:
        // The output was never opened, or was created and then given up: no byte in it.
        EXPECT_TRUE(SameBytes(output, ""));
        break;
      case FileOperation::kSize: {
        if (AtAnOpen(files.failedStatement())) {
          EXPECT_TRUE(SameBytes(output, ""));  // as for a failed open
          break;
        }
        // A write-out that could not make sure of the file's length wrote nothing.
        const size_t before = files.writtenBeforeFailure();
        if (persistent) {
          EXPECT_TRUE(SameBytes(output, whole.substr(0, before)));
        } else {
          // The report wrote what was gathered; the stop cut it back to whole lines.
          ExpectWholeLinesAndClosingByte(map_, output);
          EXPECT_GT(output.size(), before);
        }
        break;
      }
      case FileOperation::kSeek:
      case FileOperation::kRead: {
        // What was handed over before the read that failed, as far as its last whole line,
        // then the closing byte.
        ExpectWholeLinesAndClosingByte(map_, output);
        const size_t kept = output.size() - 1;
        EXPECT_GE(kept, map_.LeastOutputBefore(files.failedReadOffset()));
        EXPECT_LE(kept, map_.MostOutputBefore(files.failedReadOffset()));
        break;
      }
      case FileOperation::kTruncate:
        ADD_FAILURE() << "no countdown of truncations";  // they happen only after a stop
        break;
      case FileOperation::kWrite: {
        const size_t before = files.writtenBeforeFailure();
        if (persistent) {
          // Nothing more reaches the file, and no closing byte makes it look complete.
          EXPECT_TRUE(SameBytes(output, whole.substr(0, before)));
        } else if (before + files.failedWriteSize() == whole.size()) {
          EXPECT_TRUE(SameBytes(output, whole.substr(0, before)));  // the closing byte refused
        } else {
          // The refused bytes were written when the report emptied the buffer, with what a
          // block write-out holds back (less than a block of 64 KiB), and the stop cut them
          // back to the last whole line.
          constexpr size_t kHeldBackAtMost = 65535;
          const size_t refused = before + files.failedWriteSize();
          ExpectWholeLinesAndClosingByte(map_, output);
          EXPECT_GE(output.size() - 1, WholeLinesOf(whole.substr(0, refused)).size());
          EXPECT_LE(output.size() - 1,
                    WholeLinesOf(whole.substr(0, refused + kHeldBackAtMost)).size());
        }
        break;
      }
      case FileOperation::kClose:
        EXPECT_TRUE(SameBytes(output, whole));  // written in full; only its close failed
        break;
    }
  }

  // Fails the Nth operation of the kind for N = 1, 2, ... until a run completes.
  void CountDown(const InjectionCase& c, bool persistent) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(FileOperationName(c.operation)) + " " + std::to_string(n) +
                   (persistent ? " and after" : " only"));
      ASSERT_LT(n, 100) << "the countdown never ends";
      MemorySettingsStore store;
      run_.RemoveOutput();
      ConsoleScript script;
      CountdownFileSystem files({c.operation, n, persistent, c.hostError});
      const int status = run_.Run(script);
      // A complete map stands under its final name alone (also when only the input's close,
      // or the look for an attribute table after the map, failed), a stopped one under its
      // working name alone.
      const bool mapComplete =
          !files.Failed() || status == kExitComplete || files.failedStatement() == kEndStatement;
      EXPECT_FALSE((mapComplete ? run_.StoppedOutput() : run_.Output()).has_value());
      const std::string output = (mapComplete ? run_.Output() : run_.StoppedOutput()).value_or("");
      if (!files.Failed()) {
        EXPECT_EQ(status, kExitComplete);
        EXPECT_TRUE(SameBytes(output, map_.converted));
        return;
      }
      // A close that loses nothing (the input's) is no failure of the run.
      if (c.operation == FileOperation::kClose && status == kExitComplete) {
        EXPECT_EQ(files.failedStatement(), kCloseStatement);
        EXPECT_TRUE(SameBytes(output, map_.converted));
        EXPECT_EQ(ReadSettingsFile(kErrorRecordFile).size(), 0u);
        continue;
      }
      // The attribute table is carried over after the new map is complete (the sample has
      // none, so only the look for one can fail): the map stays whole, no report is shown,
      // and the run ends with status 1.
      if (files.failedStatement() == kEndStatement) {
        EXPECT_EQ(c.operation, FileOperation::kOpen);
        EXPECT_EQ(status, kExitErrorReport);
        EXPECT_TRUE(SameBytes(output, map_.converted));
        EXPECT_EQ(script.written.find(ReportHeader(kEndStatement, c.error)), std::string::npos);
        EXPECT_EQ(ReadSettingsFile(kErrorRecordFile).size(), 0u);
        continue;
      }
      EXPECT_EQ(status, kExitErrorReport);
      const uint16_t statement = files.failedStatement();
      // A size is asked at the opens and before every write-out, where its failure is a
      // write fault.
      const uint16_t error = c.operation == FileOperation::kSize && !AtAnOpen(statement)
                                 ? uint16_t{kDiskFull}
                                 : c.error;
      EXPECT_NE(script.written.find(ReportHeader(statement, error)), std::string::npos)
          << script.written.substr(script.written.size() -
                                   std::min<size_t>(200, script.written.size()));
      EXPECT_EQ(ReadSetting(kErrorRecordFile, "LINE"), std::to_string(statement));
      EXPECT_EQ(ReadSetting(kErrorRecordFile, "CODE"), std::to_string(error));
      EXPECT_EQ(ReadSetting(kErrorRecordFile, "APIERR"), std::to_string(c.hostError));
      switch (c.operation) {
        case FileOperation::kOpen:
        case FileOperation::kLock:
          EXPECT_TRUE(AtAnOpen(statement)) << statement;
          break;
        case FileOperation::kClose:
          EXPECT_EQ(statement, kCloseStatement);
          break;
        default:
          break;
      }
      ExpectOutputAfter(c, persistent, files, output);
    }
  }

  RepeatedMap map_;
  InProcessRun run_;
};

TEST_F(FaultInjection, EachOperationFailingOnceLosesNothingHandedOver) {
  for (const InjectionCase& c : kInjections) CountDown(c, false);
}

TEST_F(FaultInjection, EachOperationFailingFromThenOnLosesNothingWritten) {
  for (const InjectionCase& c : kInjections) CountDown(c, true);
}

// The attribute table beside the map, carried over after the conversion: a read or write
// of its copy that fails leaves the new map whole and no part of a table beside it, and
// the run ends with status 1 (the failure is told on standard error, not in a report).
TEST(AttributeTableFaults, AFailedCopyLeavesNoTable) {
  const RepeatedMap map = RepeatedSampleMap(2);
  InProcessRun run(map);
  const std::string table(200000, 't');  // several blocks of the copy
  run.WriteBeside("town.mid", table);
  for (const auto& [operation, hostError] :
       {std::pair{FileOperation::kRead, EIO}, std::pair{FileOperation::kWrite, ENOSPC}}) {
    int copyFailures = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(FileOperationName(operation)) + " " + std::to_string(n));
      ASSERT_LT(n, 100) << "the countdown never ends";
      MemorySettingsStore store;
      run.RemoveOutput();
      std::filesystem::remove(run.OutputPath().substr(0, run.OutputPath().size() - 4) + ".mid");
      ConsoleScript script;
      CountdownFileSystem files({operation, n, false, hostError});
      const int status = run.Run(script);
      if (!files.Failed()) {
        EXPECT_EQ(status, kExitComplete);
        EXPECT_EQ(run.Read("town_new.mid"), table);
        break;
      }
      if (files.failedStatement() != kEndStatement) continue;  // the map's own, tested above
      ++copyFailures;
      EXPECT_EQ(status, kExitErrorReport);
      EXPECT_TRUE(SameBytes(run.Output().value_or(""), map.converted));
      EXPECT_FALSE(run.Read("town_new.mid").has_value());
      EXPECT_FALSE(run.Read("town_new.mid.partial").has_value());
    }
    EXPECT_GT(copyFailures, 1) << FileOperationName(operation);
  }
}

// The countdown reaches every kind the conversion uses more than once; a countdown that
// never fails anything would pass the tests above for nothing.
TEST_F(FaultInjection, TheSampleUsesSeveralReadsAndWrites) {
  for (FileOperation operation : {FileOperation::kRead, FileOperation::kWrite}) {
    MemorySettingsStore store;
    run_.RemoveOutput();
    ConsoleScript script;
    CountdownFileSystem files({operation, 3, false, EIO});
    run_.Run(script);
    EXPECT_TRUE(files.Failed()) << FileOperationName(operation);
  }
}

// A place in the map that cannot be read, as a damaged disk has one: the conversion on one
// processor and the one in chunks (small ones, so that a small map is cut into many) keep
// the same bytes, end with the same status and name the same statement and line, and that
// is the rule: every line that lies wholly before the place is converted and kept, and the
// report is at the statement that reads the line the place falls in, which it names.
// Chunks are read by forked processes, at offsets of their own: the bad spot is a property
// of the file's bytes, so it is the same for them.
// See docs/behaviour.md, "A read error keeps every line before it".
class ReadErrorRule : public ::testing::Test {
 protected:
  static constexpr int kCopies = 320;
  ReadErrorRule() : map_(RepeatedSampleMap(kCopies)), run_(map_) {}

  struct Outcome {
    int status = -1;
    std::string output;
    std::string statement;  // the record's
    uint64_t line = 0;      // the map's line the report names
    bool failed = false;
    uint64_t readHere = 0;  // by the run's own process
  };

  Outcome Convert(bool chunked, uint64_t unreadableFrom,
                  FileOperation operation = FileOperation::kRead) {
    MemorySettingsStore store;
    UpdateSettingsFile(kSettingsFile, chunked ? SettingValues{{"ConversionJobs", "4"},
                                                              {"ChunkBytes", "2000"},
                                                              {"ChunkedFromBytes", "0"}}
                                              : SettingValues{{"ConversionJobs", "1"}});
    run_.RemoveOutput();
    ConsoleScript script;
    CountdownFileSystem files(CountdownFileSystem::BadSpot{operation, unreadableFrom, EIO});
    Outcome outcome;
    outcome.status = run_.Run(script);
    EXPECT_FALSE(run_.Output().has_value()) << "a stopped map got its final name";
    outcome.output = run_.StoppedOutput().value_or("");
    outcome.statement = ReadSetting(kErrorRecordFile, "LINE").value_or("");
    outcome.line = ChannelLineNumber(kInputChannel);
    outcome.failed = files.Failed();
    outcome.readHere = files.bytesRead();
    return outcome;
  }

  RepeatedMap map_;
  InProcessRun run_;
};

TEST_F(ReadErrorRule, TheSameLinesAreKeptAndTheSameLineIsNamedOnOneProcessorAndInChunks) {
  const std::string& input = map_.input;
  ASSERT_GT(input.size(), 8 * 32768u) << "the map takes several read windows";
  const size_t lineInThird = input.find("\r\n", 3 * 32768 + 5000) + 2;
  struct Case {
    const char* where;
    uint64_t offset;
  };
  const Case cases[] = {
      {"inside the first window, in a line", 20001},
      {"at the first window's end", 32768},
      {"in the middle of a line, windows on", input.find("\r\n", 100000) - 3},
      {"at a line's start, windows on", lineInThird},
      {"between a CR and its LF", input.find("\r\n", 150000) + 1},
      {"in the last window", input.size() - 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.where) + " (" + std::to_string(c.offset) + ")");
    const Outcome alone = Convert(false, c.offset);
    const Outcome chunked = Convert(true, c.offset);
    ASSERT_TRUE(alone.failed);
    EXPECT_EQ(alone.status, kExitErrorReport);
    // The line the place falls in: the first that is not wholly read.
    const uint64_t line =
        1 + static_cast<uint64_t>(
                std::count(input.begin(), input.begin() + static_cast<ptrdiff_t>(c.offset), '\n'));
    EXPECT_EQ(alone.line, line);
    // Every line before it is converted and kept (and no part of it).
    const size_t lineStart = input.rfind('\n', c.offset - 1) + 1;
    ExpectWholeLinesAndClosingByte(map_, alone.output);
    EXPECT_GE(alone.output.size() - 1, map_.LeastOutputBefore(lineStart));
    EXPECT_LE(alone.output.size() - 1, map_.MostOutputBefore(lineStart));
    // The same in chunks.
    EXPECT_EQ(chunked.status, alone.status);
    EXPECT_TRUE(SameBytes(chunked.output, alone.output));
    EXPECT_EQ(chunked.statement, alone.statement);
    EXPECT_EQ(chunked.line, alone.line);
    // Where the place is far on, the chunks read most of the map before it.
    if (c.offset > input.size() / 2) {
      EXPECT_LT(chunked.readHere, c.offset / 2);
    }
  }
}

// A place in the new map that cannot be written (a full disk, a damaged one): the file keeps
// every byte before it, in one process and in chunks alike, and gets no closing byte.
// See docs/behaviour.md, "A write fault while a chunk is handed over is reported at statement
// 72".
TEST_F(ReadErrorRule, AWriteErrorKeepsEveryByteBeforeItOnOneProcessorAndInChunks) {
  const std::string& whole = map_.converted;
  for (const uint64_t offset :
       {uint64_t{30001}, uint64_t{65536}, uint64_t{200003}, uint64_t{whole.size() - 50}}) {
    SCOPED_TRACE("unwritable from " + std::to_string(offset));
    const Outcome alone = Convert(false, offset, FileOperation::kWrite);
    const Outcome chunked = Convert(true, offset, FileOperation::kWrite);
    ASSERT_TRUE(alone.failed);
    EXPECT_EQ(alone.status, kExitErrorReport);
    EXPECT_TRUE(SameBytes(alone.output, whole.substr(0, offset)));
    EXPECT_EQ(chunked.status, alone.status);
    EXPECT_TRUE(SameBytes(chunked.output, alone.output));
    // Where one process names the print that filled the buffer, and the line it converted,
    // the chunks name the data loop's end test where the chunk was handed over; the last
    // bytes are written at the close in both.
    const bool atTheClose = offset + 65536 > whole.size();
    EXPECT_EQ(chunked.statement, atTheClose ? alone.statement : "72");
  }
}

// The host's files, with the map cut short by another program between two reads: at the
// second read of the input, the file becomes `cut` bytes long, either for real (truncate(2)
// on the file) or only as the reads see it (through this seam). Output past kOutputLimit is
// refused as a full disk, so a conversion that made lines from nothing stops.
class ShrinkingInput final : public ForwardingFileSystem {
 public:
  enum class Way { kThroughTheSeam, kRealTruncate };
  static constexpr uint64_t kOutputLimit = 8 << 20;

  ShrinkingInput(Way way, uint64_t cut)
      : way_(way), cut_(cut), replaced_(ReplaceFileSystem(this)) {}
  ~ShrinkingInput() override { ReplaceFileSystem(replaced_); }
  ShrinkingInput(const ShrinkingInput&) = delete;
  ShrinkingInput& operator=(const ShrinkingInput&) = delete;

  int OpenForReading(const std::string& path, FileHandle& handle) override {
    const int error = host_->OpenForReading(path, handle);
    if (error == 0) {
      input_ = handle;
      inputPath_ = path;
    }
    return error;
  }
  int Seek(FileHandle handle, uint64_t offset) override {
    if (handle == input_) offset_ = offset;
    return host_->Seek(handle, offset);
  }
  int Read(FileHandle handle, char* buffer, size_t count, size_t& got) override {
    if (handle != input_) return host_->Read(handle, buffer, count, got);
    if (++reads_ == 2) {
      cutDone_ = true;
      if (way_ == Way::kRealTruncate &&
          truncate(inputPath_.c_str(), static_cast<off_t>(cut_)) != 0) {
        ADD_FAILURE() << "cannot truncate " << inputPath_;
      }
    }
    if (cutDone_ && way_ == Way::kThroughTheSeam) {
      count = static_cast<size_t>(std::min<uint64_t>(count, cut_ - std::min(cut_, offset_)));
    }
    const int error = host_->Read(handle, buffer, count, got);
    offset_ += got;
    if (cutDone_ && got == 0 && emptyReadStatement_ == 0) {
      emptyReadStatement_ = TheRunState().statementNumber;
    }
    return error;
  }
  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override {
    if (written_ + count > kOutputLimit) {
      written = 0;
      return ENOSPC;
    }
    const int error = host_->Write(handle, bytes, count, written);
    written_ += written;
    return error;
  }

  // The statement that ran when a read first found nothing where the map used to go on.
  uint16_t emptyReadStatement() const { return emptyReadStatement_; }

 private:
  Way way_;
  uint64_t cut_;
  FileSystem* replaced_;
  FileHandle input_ = -1;
  std::string inputPath_;
  uint64_t offset_ = 0;
  int reads_ = 0;
  bool cutDone_ = false;
  uint64_t written_ = 0;
  uint16_t emptyReadStatement_ = 0;
};

// A map cut short while it is read ends with error 54 at the statement that read past its
// new end, and the output holds only what the real input made, in whole lines: no line is
// made from bytes that are not there. The cut falls at the start of a line, past the
// first read window: inside a region (its next point is read by the region's handler) or
// between two objects (the next keyword line is read by the data loop).
// See docs/behaviour.md, "An input that shrinks ends where it ends".
TEST(ShrinkingInput, EndsWithError54AtTheReadPastItsNewEnd) {
  const RepeatedMap map = RepeatedSampleMap(100);
  const size_t region = map.input.find("Region  1\r\n", 40000);
  ASSERT_NE(region, std::string::npos);
  const size_t insideRegion = map.input.find("\r\n", map.input.find("  5\r\n", region) + 5) + 2;
  const size_t betweenObjects = map.input.find("Pline 3\r\n", region);
  struct Case {
    const char* what;
    ShrinkingInput::Way way;
    uint64_t cut;
  };
  const Case cases[] = {
      {"inside a region, through the seam", ShrinkingInput::Way::kThroughTheSeam, insideRegion},
      {"between objects, through the seam", ShrinkingInput::Way::kThroughTheSeam, betweenObjects},
      {"inside a region, truncated for real", ShrinkingInput::Way::kRealTruncate, insideRegion},
      {"between objects, truncated for real", ShrinkingInput::Way::kRealTruncate, betweenObjects},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySettingsStore store;
    InProcessRun run(map);  // a fresh copy of the whole map each time
    ConsoleScript script;
    ShrinkingInput files(c.way, c.cut);
    EXPECT_EQ(run.Run(script), kExitErrorReport);
    const uint16_t statement = files.emptyReadStatement();
    EXPECT_NE(statement, 0) << "no read found the new end";
    EXPECT_NE(script.written.find(ReportHeader(statement, kReadPastEnd)), std::string::npos)
        << script.written.substr(script.written.size() -
                                 std::min<size_t>(200, script.written.size()));
    EXPECT_EQ(ReadSetting(kErrorRecordFile, "LINE"), std::to_string(statement));
    EXPECT_FALSE(run.Output().has_value());
    const std::string output = run.StoppedOutput().value_or("");
    ExpectWholeLinesAndClosingByte(map, output);
    EXPECT_GE(output.size(), map.LeastOutputBefore(c.cut));
    EXPECT_LE(output.size(), map.MostOutputBefore(c.cut));
  }
}

// While a conversion runs the output reaches the file at least every 0.2 s even when the
// buffer is far from full: with every servicing taking 25 ms, the file grows within any
// run of servicings that spans more than 0.2 s and the conversion of a few lines.
TEST(TimedFlush, AConversionSlowerThanTheFlushIntervalWritesAsItGoes) {
  MemorySettingsStore store;
  const RepeatedMap map = RepeatedSampleMap(1);
  InProcessRun run(map);
  struct Seen {
    uint16_t statement;
    uintmax_t size;
  };
  std::vector<Seen> seen;
  ConsoleScript script;
  script.onService = [&](int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::error_code none;
    const uintmax_t size = std::filesystem::file_size(run.WorkingPath(), none);
    seen.push_back({TheRunState().statementNumber, none ? 0 : size});
    return true;
  };
  ASSERT_EQ(run.Run(script), kExitComplete);
  ASSERT_TRUE(SameBytes(run.Output().value_or(""), map.converted));

  // 8 servicings take more than 0.2 s; 5 more cover the statements of any one line.
  constexpr size_t kSpan = 13;
  int checked = 0;
  for (size_t i = 0; i + kSpan < seen.size(); ++i) {
    const bool converting = seen[i].statement >= 71 && seen[i + kSpan].statement < 246;
    if (!converting || seen[i].size + 1 >= map.converted.size()) continue;
    EXPECT_GT(seen[i + kSpan].size, seen[i].size)
        << "servicing " << i << " at statement " << seen[i].statement;
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace geoshift::testing
