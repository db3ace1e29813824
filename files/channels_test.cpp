#include "files/channels.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error_record.h"
#include "core/run_state.h"
#include "host/fault_handler.h"
#include "host/file_system.h"
#include "host/subprocess.h"
#include "testing/forwarding_file_system.h"
#include "testing/raised_by.h"

namespace geoshift {
namespace {

using namespace std::literals;

constexpr LocationCode kSomePrint = 0x3101;

// A fresh folder for the files of one test; every channel is closed afterwards.
class ChannelsTest : public testing::Test {
 protected:
  void SetUp() override {
    TheRunState() = RunState{};
    std::string pattern = (std::filesystem::temp_directory_path() / "channels-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // A write failure is raised once; the second close then goes through.
    try {
      CloseChannels();
    } catch (const UnhandledRunError&) {
      CloseChannels();
    }
    std::filesystem::remove_all(folder_);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  void MakeFile(const std::string& name, std::string_view bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string FileBytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void OpenInput(const std::string& name, std::string_view bytes, uint16_t channel = 1) {
    MakeFile(name, bytes);
    OpenChannel(Path(name), ChannelMode::kInput, 3, channel);
  }
  // Every line up to the end of the file, as the conversion reads them.
  std::vector<std::string> LinesUntilEnd(uint16_t channel = 1) {
    std::vector<std::string> lines;
    std::string line;
    while (AtEndOfFile(channel) == 0) {
      ReadLine(channel, line);
      lines.push_back(line);
    }
    return lines;
  }

  std::filesystem::path folder_;
};

#define EXPECT_RAISES(call, expectedError, expectedLocation)   \
  do {                                                         \
    const UnhandledRunError raised_ = RaisedBy([&] { call; }); \
    EXPECT_EQ(raised_.error, expectedError);                   \
    EXPECT_EQ(raised_.location, expectedLocation);             \
  } while (false)

struct LineCase {
  const char* what;
  std::string_view bytes;
  std::vector<std::string> lines;
};

TEST_F(ChannelsTest, LinesFollowTheLineRules) {
  const LineCase cases[] = {
      {"empty file", ""sv, {}},
      {"CR LF", "ab\r\ncd\r\n"sv, {"ab", "cd"}},
      {"last line without line end", "ab\r\ncd"sv, {"ab", "cd"}},
      {"lone CR", "ab\rcd\r"sv, {"ab", "cd"}},
      {"lone LF", "ab\ncd\n"sv, {"ab", "cd"}},
      {"lone LF, then CR LF", "ab\ncd\n\r\n"sv, {"ab", "cd", ""}},
      {"LF LF", "a\n\nb"sv, {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb"sv, {"a", "", "b"}},
      {"LF CR", "a\n\rb"sv, {"a", "", "b"}},
      {"empty lines", "\r\n\r\n"sv, {"", ""}},
      {"NUL bytes vanish", "a\0b\0\r\n\0"sv, {"ab", ""}},
      {"0x1A as the last byte ends the line", "abc\x1a"sv, {"abc"}},
      {"0x1A after the last line end", "abc\r\n\x1a"sv, {"abc"}},
      {"0x1A inside a line",
       "a\x1a"
       "b\r\n\x1a\x1a"sv,
       {"a\x1a"
        "b",
        "\x1a"}},
      {"0x1A alone", "\x1a"sv, {}},
      {"double-byte text", "\x8d\xc0\x95\x57\r\n"sv, {"\x8d\xc0\x95\x57"}},
  };
  uint16_t channel = 1;
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    OpenInput("in" + std::to_string(channel), c.bytes, channel);
    EXPECT_EQ(LinesUntilEnd(channel), c.lines);
    ++channel;
  }
}

TEST_F(ChannelsTest, ALineEndSplitAcrossPiecesAndWindowsIsOneLineEnd) {
  const std::string piece(255, 'p');           // CR at the 256th byte, LF after it
  const std::string window(32767 - 257, 'w');  // CR at the window's last byte, offset 32767
  const std::string bytes = piece + "\r\n" + window + "\r\n" + "last\r\n";
  ASSERT_EQ(bytes[32767], '\r');
  OpenInput("split", bytes);
  EXPECT_EQ(LinesUntilEnd(), (std::vector<std::string>{piece, window, "last"}));
}

TEST_F(ChannelsTest, ClosingByteIsReadAsAnEmptyLineWhenAskedFor) {
  OpenInput("in", "abc\r\n\x1a");
  std::string line = "left over";
  ReadLine(1, line);
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(AtEndOfFile(1), -1);
  ReadLine(1, line);
  EXPECT_EQ(line, "");
  EXPECT_RAISES(ReadLine(1, line), kReadPastEnd, 0x5002);
}

TEST_F(ChannelsTest, EndTestLooksAtALastByteOnlyWhenOneIsLeft) {
  OpenInput("in", "ab\r\nc");
  EXPECT_EQ(AtEndOfFile(1), 0);
  std::string line;
  ReadLine(1, line);
  EXPECT_EQ(AtEndOfFile(1), 0);  // "c" is left
  ReadLine(1, line);
  EXPECT_EQ(line, "c");
  EXPECT_EQ(AtEndOfFile(1), -1);
}

TEST_F(ChannelsTest, EmptyFileIsAtItsEndAndCannotBeRead) {
  OpenInput("in", "");
  EXPECT_EQ(AtEndOfFile(1), -1);
  std::string line;
  EXPECT_RAISES(ReadLine(1, line), kReadPastEnd, 0x5002);
}

TEST_F(ChannelsTest, LinesHoldAtMost32767Bytes) {
  const std::string longest(32767, 'x');
  OpenInput("ok", longest + "\r\n" + longest);
  EXPECT_EQ(LinesUntilEnd(), (std::vector<std::string>{longest, longest}));

  // Dropped NULs do not count towards the limit.
  OpenInput("nul", "\0"s + longest + "\0\r\n"s, 2);
  EXPECT_EQ(LinesUntilEnd(2), std::vector<std::string>{longest});

  std::string line;
  OpenInput("long", longest + "x\r\n", 3);
  EXPECT_RAISES(ReadLine(3, line), kTextTooLong, 0x5002);

  // Lines ending in a lone LF are lines of their own, however many there are; one of them
  // past the limit is too long as any other.
  std::string lfLines;
  while (lfLines.size() < 40000) lfLines += "0.5 0.25\n";
  OpenInput("lf", lfLines, 4);
  const std::vector<std::string> lfRead = LinesUntilEnd(4);
  EXPECT_EQ(lfRead.size(), lfLines.size() / 9);
  EXPECT_EQ(lfRead.back(), "0.5 0.25");
  OpenInput("long lf", "ab\n" + longest + "x\n", 5);
  ReadLine(5, line);
  EXPECT_EQ(line, "ab");
  EXPECT_RAISES(ReadLine(5, line), kTextTooLong, 0x5002);
}

TEST_F(ChannelsTest, WrongModesRaiseError51) {
  OpenInput("in", "line\r\n");
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  std::string line;
  EXPECT_RAISES(ReadLine(2, line), kWrongChannelMode, 0x5002);
  EXPECT_RAISES(AtEndOfFile(2), kWrongChannelMode, 0x2F05);
  EXPECT_RAISES(WriteToChannel(1, "x\r\n", kSomePrint), kWrongChannelMode, kSomePrint);
  EXPECT_RAISES(OpenChannel(Path("in"), ChannelMode::kInput, 2, 3), kWrongChannelMode, 0x2005);
  EXPECT_RAISES(OpenChannel(Path("o2"), ChannelMode::kOutput, 2, 3), kWrongChannelMode, 0x2006);
  EXPECT_RAISES(OpenChannel(Path("o3"), ChannelMode::kOutput, 3, 3), kWrongChannelMode, 0x2006);
  EXPECT_FALSE(std::filesystem::exists(Path("o2")));
}

TEST_F(ChannelsTest, ChannelNumbersAreChecked) {
  std::string line;
  EXPECT_RAISES(ReadLine(0, line), kChannelOutOfRange, 0x4F01);
  EXPECT_RAISES(ReadLine(256, line), kChannelOutOfRange, 0x4F01);
  EXPECT_RAISES(ReadLine(7, line), kChannelNotOpen, 0x4F02);
  EXPECT_RAISES(AtEndOfFile(0), kChannelOutOfRange, 0x2F01);
  EXPECT_RAISES(AtEndOfFile(255), kChannelNotOpen, 0x2F02);
  EXPECT_RAISES(OpenChannel(Path("in"), ChannelMode::kInput, 3, 0), kChannelOutOfRange, 0x2002);
  EXPECT_RAISES(OpenChannel(Path("in"), ChannelMode::kInput, 3, 256), kChannelOutOfRange, 0x2002);
  OpenInput("in", "x", 255);
  EXPECT_TRUE(IsChannelOpen(255));
  EXPECT_RAISES(OpenChannel(Path("in"), ChannelMode::kInput, 3, 255), kChannelAlreadyOpen, 0x2003);
  EXPECT_FALSE(IsChannelOpen(0));
  EXPECT_FALSE(IsChannelOpen(256));
}

TEST_F(ChannelsTest, ClosingSkipsUnopenedChannelsAndStopsAtABadNumber) {
  CloseChannels();     // nothing open
  CloseChannels({9});  // not open: no error
  OpenInput("a", "x", 3);
  OpenInput("b", "x", 4);
  EXPECT_RAISES(CloseChannels({3, 0, 4}), kChannelOutOfRange, 0x1E01);
  EXPECT_FALSE(IsChannelOpen(3));
  EXPECT_TRUE(IsChannelOpen(4));
  CloseChannels({4});
  EXPECT_FALSE(IsChannelOpen(4));
  OpenInput("a", "x", 3);  // the channel can be opened again
  EXPECT_TRUE(IsChannelOpen(3));
}

// Until it is closed whole the file stands under its working name alone; closed, under
// its own name alone.
TEST_F(ChannelsTest, OutputHoldsWhatWasHandedOverThenTheClosingByte) {
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "line 1\r\n", kSomePrint);
  WriteToChannel(2, "\x8d\xc0\x95\x57\r\n", kSomePrint);
  FlushOutputChannels();
  EXPECT_EQ(FileBytes("out.partial"), "line 1\r\n\x8d\xc0\x95\x57\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  CloseChannels();
  EXPECT_EQ(FileBytes("out"), "line 1\r\n\x8d\xc0\x95\x57\r\n\x1a");
  EXPECT_FALSE(std::filesystem::exists(Path("out.partial")));
}

// A file put at the final name while the output was written is never replaced: the
// complete output keeps its working name and the close is a failure (64, the host's EEXIST).
TEST_F(ChannelsTest, ACompleteOutputNeverReplacesAFileThatTookItsNameMeanwhile) {
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "ours\r\n", kSomePrint);
  MakeFile("out", "theirs");
  EXPECT_RAISES(CloseChannels(), kFileExists, 0x1E03);
  EXPECT_EQ(LastHostError(), EEXIST);
  EXPECT_FALSE(IsChannelOpen(2));
  EXPECT_EQ(FileBytes("out"), "theirs");
  EXPECT_EQ(FileBytes("out.partial"), "ours\r\n\x1a");

  // Moved away from its working name by another program, it is not found there to be named:
  // whatever stands at the working name now is no file of this run (67, as for an output
  // changed by another program).
  OpenChannel(Path("moved"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "ours\r\n", kSomePrint);
  std::filesystem::rename(Path("moved.partial"), Path("elsewhere"));
  MakeFile("moved.partial", "theirs");
  EXPECT_RAISES(CloseChannels(), kDiskFull, 0x1E03);
  EXPECT_EQ(LastHostError(), ESTALE);
  EXPECT_FALSE(std::filesystem::exists(Path("moved")));
  EXPECT_EQ(FileBytes("moved.partial"), "theirs");
  EXPECT_EQ(FileBytes("elsewhere"), "ours\r\n\x1a");
}

// What an earlier run left at the working name is replaced, never opened for writing or
// followed; the file of a run under way is not (75, the lock refused); a folder is not.
TEST_F(ChannelsTest, AnOutputReplacesWhatAnEarlierRunLeftAtItsWorkingName) {
  MakeFile("old.partial", "an earlier run's lines\r\n\x1a");
  MakeFile("target", "not to be written");
  std::filesystem::create_symlink(Path("target"), Path("linked.partial"));
  ASSERT_EQ(mkfifo(Path("pipe.partial").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.partial"));
  for (const char* name : {"old", "linked", "pipe"}) {
    SCOPED_TRACE(name);
    OpenChannel(Path(name), ChannelMode::kOutput, 1, 2);
    WriteToChannel(2, "new\r\n", kSomePrint);
    FlushOutputChannels();
    EXPECT_FALSE(std::filesystem::is_symlink(Path(name) + ".partial"));
    EXPECT_EQ(FileBytes(std::string(name) + ".partial"), "new\r\n");
    TheRunState().errorActive = true;  // a stop: the working name stays
    CloseChannels();
    TheRunState().errorActive = false;
    EXPECT_EQ(FileBytes(std::string(name) + ".partial"), "new\r\n\x1a");
  }
  EXPECT_EQ(FileBytes("target"), "not to be written");

  OpenChannel(Path("busy"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "first run\r\n", kSomePrint);
  EXPECT_RAISES(OpenChannel(Path("busy"), ChannelMode::kOutput, 1, 3), kAccessRefused, 0x2008);
  EXPECT_EQ(LastHostError(), EWOULDBLOCK);
  EXPECT_RAISES(OpenChannel(Path("folder"), ChannelMode::kOutput, 1, 3), kAccessRefused, 0x2008);
  EXPECT_FALSE(IsChannelOpen(3));
  CloseChannels();
  EXPECT_EQ(FileBytes("busy"), "first run\r\n\x1a");
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder.partial")));
  // Nothing of the runs' own names for a moment is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_NE(entry.path().filename().string().rfind(".geoshift-", 0), 0u) << entry.path();
  }
}

TEST_F(ChannelsTest, AFaultFlushWritesTheGatheredBytesAndLeavesTheFileOpen) {
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "before the fault\r\n", kSomePrint);
  FlushOutputChannelsAfterFault();
  EXPECT_EQ(FileBytes("out.partial"), "before the fault\r\n");
  EXPECT_TRUE(IsChannelOpen(2));
}

TEST_F(ChannelsTest, OutputKeepsEverythingHandedOverBeforeAnError) {
  OpenInput("in", "");
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  std::string expected;
  for (int i = 0; i < 30000; ++i) {  // several buffers' worth, in uneven pieces
    const std::string piece = std::to_string(i) + (i % 7 == 0 ? "\r\n" : " ");
    WriteToChannel(2, piece, kSomePrint);
    expected += piece;
  }
  std::string line;
  EXPECT_RAISES(ReadLine(1, line), kReadPastEnd, 0x5002);
  CloseChannels();  // as the end of the run does
  EXPECT_EQ(FileBytes("out"), expected + "\x1a");
}

// A stop before the end cuts the output back to its last CR LF, wherever the bytes after
// it are: still gathered, already in the file, or spread over both. Each case hands over
// its pieces in turn; an empty piece writes out what was gathered.
TEST_F(ChannelsTest, AStopCutsTheOutputBackToItsLastWholeLine) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string kept;  // before the closing byte
  };
  const std::string longLine(200000, 'x');
  const Case cases[] = {
      {"whole lines only", {"a\r\n", "b\r\n", ""}, "a\r\nb\r\n"},
      {"a line begun, gathered", {"a\r\n", "", "Line "}, "a\r\n"},
      {"a line begun, written", {"a\r\n", "Line ", ""}, "a\r\n"},
      {"a line begun, written and gathered", {"a\r\nLi", "", "ne 1 2"}, "a\r\n"},
      {"a line end split by a write-out", {"a\r", "", "\n", "Poi"}, "a\r\n"},
      {"a CR that waits for its LF", {"a\r\nb\r", ""}, "a\r\n"},
      {"an LF alone ends no line", {"a\r\nb\nc", ""}, "a\r\n"},
      {"a long line over several buffers", {"a\r\n", longLine}, "a\r\n"},
      {"no whole line", {"Line ", ""}, ""},
      {"nothing", {}, ""},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "out" + std::to_string(file++);
    OpenChannel(Path(name), ChannelMode::kOutput, 1, 2);
    for (const std::string& piece : c.pieces) {
      if (piece.empty()) {
        FlushOutputChannels();
      } else {
        WriteToChannel(2, piece, kSomePrint);
      }
    }
    CutOutputChannelsToWholeLines();
    CloseChannels();
    EXPECT_EQ(FileBytes(name), c.kept + "\x1a");
  }
}

TEST_F(ChannelsTest, ExistingOutputFileIsLeftUntouched) {
  MakeFile("town_new.mif", "earlier run\r\n");
  EXPECT_RAISES(OpenChannel(Path("town_new.mif"), ChannelMode::kOutput, 1, 2), kFileExists, 0x2008);
  EXPECT_EQ(LastHostError(), EEXIST);
  EXPECT_FALSE(IsChannelOpen(2));
  CloseChannels();
  EXPECT_EQ(FileBytes("town_new.mif"), "earlier run\r\n");
}

TEST_F(ChannelsTest, HostRefusalsRaiseTheirErrors) {
  EXPECT_RAISES(OpenChannel(Path("town.mif"), ChannelMode::kInput, 3, 1), kFileNotFound, 0x2008);
  EXPECT_EQ(LastHostError(), ENOENT);
  EXPECT_FALSE(IsChannelOpen(1));
  EXPECT_RAISES(OpenChannel(Path("no/such/folder"), ChannelMode::kOutput, 1, 2), kFileNotFound,
                0x2008);
  std::filesystem::create_directory(Path("folder"));
  EXPECT_RAISES(OpenChannel(Path("folder"), ChannelMode::kInput, 3, 1), kAccessRefused, 0x2008);
  EXPECT_RAISES(OpenChannel(Path("folder"), ChannelMode::kOutput, 1, 2), kFileExists, 0x2008);
}

TEST_F(ChannelsTest, NamesAreCheckedBeforeAnythingIsOpened) {
  const std::string tooLong = Path(std::string(261 - Path("").size(), 'n'));
  ASSERT_EQ(tooLong.size(), 261u);
  EXPECT_RAISES(OpenChannel(tooLong, ChannelMode::kOutput, 1, 2), kBadFileName, 0x2001);
  // The name ends at a NUL, so what follows it is not looked at.
  EXPECT_RAISES(OpenChannel(Path("missing") + "\0*"s + tooLong, ChannelMode::kInput, 3, 1),
                kFileNotFound, 0x2008);
  EXPECT_RAISES(OpenChannel(Path("*.mif"), ChannelMode::kInput, 3, 1), kBadFileName, 0x2008);
  EXPECT_RAISES(OpenChannel(Path("a?.mif"), ChannelMode::kInput, 3, 1), kBadFileName, 0x2008);
  EXPECT_RAISES(OpenChannel("26:town.mif", ChannelMode::kInput, 3, 1), kInvalidArgument, 0x2008);
  EXPECT_RAISES(OpenChannel("2:town.mif", ChannelMode::kInput, 3, 1), kNoSuchDrive, 0x2008);
  EXPECT_RAISES(OpenChannel("C:\\town.mif", ChannelMode::kOutput, 1, 2), kNoSuchDrive, 0x2008);
  EXPECT_RAISES(OpenChannel("com1:", ChannelMode::kOutput, 1, 2), kBadFileName, 0x2008);
  EXPECT_RAISES(OpenChannel("", ChannelMode::kInput, 3, 1), kBadFileName, 0x2008);
  EXPECT_FALSE(std::filesystem::exists("C:\\town.mif"));
}

TEST_F(ChannelsTest, RelativeNamesAndBackslashesAreResolvedInTheCurrentFolder) {
  std::filesystem::create_directory(Path("maps"));
  MakeFile("maps/town.mif", "Version 300\r\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  OpenChannel("maps\\town.mif", ChannelMode::kInput, 0, 1);
  OpenChannel("maps\\town_new.mif", ChannelMode::kOutput, 0, 2);
  std::filesystem::current_path(before);
  EXPECT_EQ(LinesUntilEnd(), std::vector<std::string>{"Version 300"});
  CloseChannels();
  EXPECT_EQ(FileBytes("maps/town_new.mif"), "\x1a");
}

TEST_F(ChannelsTest, AShortNameOpensInAFolderDeeperThanTheLimit) {
  // The limit holds for the name as given; its absolute path may be longer.
  std::filesystem::path deep = folder_;
  while (deep.string().size() <= 300) deep /= std::string(40, 'd');
  std::filesystem::create_directories(deep);
  std::ofstream(deep / "town.mif", std::ios::binary) << "Version 300\r\n";
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(deep);
  OpenChannel("town.mif", ChannelMode::kInput, 0, 1);
  std::filesystem::current_path(before);
  EXPECT_EQ(LinesUntilEnd(), std::vector<std::string>{"Version 300"});
}

TEST_F(ChannelsTest, SharingCodesThatForbidWritersHoldALock) {
  // A lock taken through a second open of the same file stands for another program.
  auto otherProgramCanLock = [&](const std::string& name, int operation) {
    const int fd = open(Path(name).c_str(), O_RDONLY);
    const bool locked = flock(fd, operation | LOCK_NB) == 0;
    close(fd);
    return locked;
  };
  // An output file is locked under its working name, where it is written.
  OpenChannel(Path("shared"), ChannelMode::kOutput, 1, 2);  // others may read
  EXPECT_TRUE(otherProgramCanLock("shared.partial", LOCK_SH));
  EXPECT_FALSE(otherProgramCanLock("shared.partial", LOCK_EX));
  OpenChannel(Path("alone"), ChannelMode::kOutput, 4, 3);  // others may do nothing
  EXPECT_FALSE(otherProgramCanLock("alone.partial", LOCK_SH));
  OpenInput("in", "x", 1);  // sharing 3: no lock at all
  EXPECT_TRUE(otherProgramCanLock("in", LOCK_EX));

  MakeFile("held", "x");
  const int holder = open(Path("held").c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);
  EXPECT_RAISES(OpenChannel(Path("held"), ChannelMode::kInput, 4, 4), kAccessRefused, 0x2008);
  close(holder);
  EXPECT_FALSE(IsChannelOpen(4));
}

TEST_F(ChannelsTest, EachChannelKeepsItsOwnLinePosition) {
  OpenChannel(Path("a"), ChannelMode::kOutput, 1, 2);
  OpenChannel(Path("b"), ChannelMode::kOutput, 1, 3);
  ChannelLinePosition(2).column = 12;
  EXPECT_EQ(ChannelLinePosition(2).column, 12);
  EXPECT_EQ(ChannelLinePosition(3).column, 0);
  CloseChannels({2});
  OpenChannel(Path("c"), ChannelMode::kOutput, 1, 2);
  EXPECT_EQ(ChannelLinePosition(2).column, 0);
}

// The host's files, with a count of reads and a disk that holds only so many bytes.
class CountingFileSystem : public ForwardingFileSystem {
 public:
  int Read(FileHandle handle, char* buffer, size_t count, size_t& got) override {
    ++reads;
    return host_->Read(handle, buffer, count, got);
  }
  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override {
    ++writes;
    writeEnds.push_back(bytesWritten + count);
    const size_t room = diskRoom - std::min(diskRoom, bytesWritten);
    const int error = host_->Write(handle, bytes, std::min(count, room), written);
    bytesWritten += written;
    return error != 0 ? error : written < count ? ENOSPC : 0;
  }
  int Truncate(FileHandle handle, uint64_t size) override {
    ++truncations;
    return host_->Truncate(handle, size);
  }
  // The file is closed whatever closeError says, as close(2) releases it even when it fails.
  int Close(FileHandle handle) override {
    const int error = host_->Close(handle);
    return closeError != 0 ? closeError : error;
  }

  int reads = 0;
  int writes = 0;
  std::vector<size_t> writeEnds;  // where in the file each write asked to end
  int truncations = 0;
  size_t bytesWritten = 0;
  size_t diskRoom = SIZE_MAX;
  int closeError = 0;
};

class WithCountingFiles : public ChannelsTest {
 protected:
  void SetUp() override {
    ChannelsTest::SetUp();
    previous_ = ReplaceFileSystem(&files_);
  }
  void TearDown() override {
    ChannelsTest::TearDown();
    ReplaceFileSystem(previous_);
  }
  CountingFileSystem files_;
  FileSystem* previous_ = nullptr;
};

TEST_F(WithCountingFiles, TheHostIsReadOncePerWindow) {
  std::string bytes;
  while (bytes.size() < 100000) bytes += "  135.1234567   35.1234567\r\n";
  OpenInput("big", bytes);
  const size_t lines = LinesUntilEnd().size();
  EXPECT_EQ(lines, bytes.size() / 28);
  EXPECT_EQ(files_.reads, static_cast<int>((bytes.size() + 32767) / 32768));
}

TEST_F(WithCountingFiles, OutputIsGatheredIntoFewWrites) {
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  for (int i = 0; i < 10000; ++i) WriteToChannel(2, "  135.1234567   35.1234567\r\n", kSomePrint);
  CloseChannels();
  EXPECT_EQ(FileBytes("out").size(), 280001u);
  EXPECT_LE(files_.writes, 6);  // five full buffers at most, the rest and the closing byte
}

// A full buffer is written up to a 64 KiB boundary of the file, the rest kept for the next
// block; the end writes the rest and the closing byte, and nothing is lost.
TEST_F(WithCountingFiles, FullBuffersAreWrittenInWholeBlocks) {
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  std::string handedOver;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = std::to_string(i * 7919) + "\r\n";
    WriteToChannel(2, line, kSomePrint);
    handedOver += line;
  }
  CloseChannels();
  EXPECT_EQ(FileBytes("out"), handedOver + "\x1a");
  ASSERT_GE(files_.writeEnds.size(), 4u);
  for (size_t block = 0; block + 2 < files_.writeEnds.size(); ++block) {
    EXPECT_EQ(files_.writeEnds[block] % 65536, 0u) << "block " << block;
  }
}

// A write-out of everything (the timed one, or one before a wait) leaves the file off a
// block boundary; a long item that then overfills the buffer finds too few bytes gathered to
// reach the next boundary. They wait for the next write-out, and nothing is lost or asked
// twice of the host.
TEST_F(WithCountingFiles, AfterAWriteOutOfEverythingTooFewBytesForABlockWait) {
  struct Case {
    const char* what;
    size_t beforeWriteOut;  // bytes written by the write-out of everything
    size_t gathered;        // then gathered
    size_t item;            // then handed over in one piece
  };
  const Case cases[] = {
      {"a short line, then half a buffer, then a long line", 100, 40000, 30000},
      {"just short of the boundary", 65535, 1, 65536},
      {"nothing gathered after the write-out", 777, 0, 70000},
      {"past a whole block first", 65536 + 5000, 50000, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::to_string(c.beforeWriteOut) + "-" + std::to_string(c.gathered);
    files_.writeEnds.clear();
    files_.bytesWritten = 0;
    OpenChannel(Path(name), ChannelMode::kOutput, 1, 2);
    const std::string first(c.beforeWriteOut, 'a');
    const std::string second(c.gathered, 'b');
    const std::string third(c.item, 'c');
    EXPECT_NO_THROW({
      WriteToChannel(2, first, kSomePrint);
      FlushOutputChannels();
      if (!second.empty()) WriteToChannel(2, second, kSomePrint);
      WriteToChannel(2, third, kSomePrint);
      CloseChannels();
    });
    const std::string inFile = FileBytes(name);
    EXPECT_TRUE(inFile == first + second + third + "\x1a") << inFile.size() << " bytes in the file";
    for (size_t i = 1; i < files_.writeEnds.size(); ++i) {
      EXPECT_GT(files_.writeEnds[i], files_.writeEnds[i - 1]) << "write " << i;
    }
  }
}

// Timed write-outs at random moments between items of random lengths, seeded so that a
// failure repeats: every byte handed over reaches the file once and in order, and between
// write-outs of everything the buffer is still written in few writes.
TEST_F(WithCountingFiles, TimedWriteOutsBetweenWholeBlockWriteOutsLoseNothing) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<size_t> shortLength(1, 120);
    std::uniform_int_distribution<size_t> longLength(1000, 70000);
    const std::string name = "sweep" + std::to_string(seed);
    files_.writes = 0;
    files_.bytesWritten = 0;
    OpenChannel(Path(name), ChannelMode::kOutput, 1, 2);
    std::string handedOver;
    int writeOuts = 0;
    while (handedOver.size() < 600000) {
      const int k = kind(random);
      if (k == 0) {
        FlushOutputChannels();
        ++writeOuts;
        continue;
      }
      const size_t length = k <= 3 ? longLength(random) : shortLength(random);
      const std::string item(length, static_cast<char>('a' + handedOver.size() % 26));
      ASSERT_NO_THROW(WriteToChannel(2, item, kSomePrint));
      handedOver += item;
    }
    ASSERT_NO_THROW(CloseChannels());
    EXPECT_TRUE(FileBytes(name) == handedOver + "\x1a");
    // Each write-out of everything may split a block in two, and an item too long for the
    // room left writes what is gathered before it: at most one write per item over a block.
    const int blocks = static_cast<int>(handedOver.size() / 65536);
    EXPECT_LE(files_.writes, 3 * blocks + 2 * writeOuts + 2);
  }
}

TEST_F(WithCountingFiles, AFullDiskIsRaisedOnceWithThePrintsLocation) {
  files_.diskRoom = 70000;
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  std::string handedOver;
  const UnhandledRunError e = RaisedBy([&] {
    for (int i = 0; i < 30000; ++i) {
      const std::string piece = "line " + std::to_string(i) + "\r\n";
      WriteToChannel(2, piece, kSomePrint);
      handedOver += piece;
    }
  });
  EXPECT_EQ(e.error, kDiskFull);
  EXPECT_EQ(e.location, kSomePrint);
  EXPECT_EQ(LastHostError(), ENOSPC);
  // The end of the run closes the channel; the failure is not raised a second time.
  EXPECT_NO_THROW(FlushOutputChannels());
  EXPECT_NO_THROW(CloseChannels());
  const std::string inFile = FileBytes("out");
  EXPECT_EQ(inFile, handedOver.substr(0, 70000));  // what fitted, and no closing byte
}

// A hand-over larger than the buffer (a chunk's output) after a few bytes gathered: those are
// written out first, then its bytes up to the file's last 64 KiB boundary among them, straight
// from where they are, and the rest at the close, as the copy of all of them into the buffer
// would write them; with a disk that fills inside its blocks, the same failure, once, and
// what fitted.
TEST_F(WithCountingFiles, ALargeHandOverIsWrittenAsItsCopyIntoTheBufferWouldBe) {
  constexpr size_t kBlock = 65536;
  struct Case {
    size_t gathered;
    size_t item;
  };
  const Case cases[] = {
      {100, 200000}, {65000, 70000}, {1, 2 * kBlock}, {30000, 3 * kBlock - 30000}, {5, 4 * kBlock}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gathered) + " gathered, " + std::to_string(c.item));
    const std::string name = "out" + std::to_string(&c - cases);
    files_.writeEnds.clear();
    files_.bytesWritten = 0;
    OpenChannel(Path(name), ChannelMode::kOutput, 1, 2);
    std::string first(c.gathered, 'a');
    std::string item;
    for (size_t i = 0; item.size() < c.item; ++i) item += std::to_string(i * 7919) + "\r\n";
    item.resize(c.item);
    WriteToChannel(2, first, kSomePrint);
    WriteToChannel(2, item, kSomePrint);
    CloseChannels();
    EXPECT_EQ(FileBytes(name), first + item + "\x1a");
    const size_t end = c.gathered + c.item;
    std::vector<size_t> ends{c.gathered};
    if (end / kBlock * kBlock > c.gathered) ends.push_back(end / kBlock * kBlock);
    if (ends.back() != end) ends.push_back(end);
    ends.push_back(end + 1);
    EXPECT_EQ(files_.writeEnds, ends);
  }
  files_.bytesWritten = 0;
  files_.diskRoom = 100000;
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  const std::string item(300000, 'b');
  WriteToChannel(2, "a", kSomePrint);
  const UnhandledRunError e = RaisedBy([&] { WriteToChannel(2, item, kSomePrint); });
  EXPECT_EQ(e.error, kDiskFull);
  EXPECT_EQ(e.location, kSomePrint);
  EXPECT_NO_THROW(CloseChannels());
  EXPECT_EQ(FileBytes("out"), ("a" + item).substr(0, 100000));
}

// Items formed in place two to a room, as a point line's coordinates are, where a room is
// given, against the same items handed over by WriteToChannel one by one: the same writes,
// and when the disk fills the same failure, raised once with the same print's location, and
// the same bytes in the file, nothing twice.
TEST_F(WithCountingFiles, ItemsFormedInPlaceWriteOutAsTheSameItemsHandedOver) {
  struct Outcome {
    UnhandledRunError raised{0, 0, 0};
    int writes = 0;
    std::string file;
  };
  int formedInPlace = 0;
  auto run = [this, &formedInPlace](const std::string& name, bool inPlace) {
    files_.bytesWritten = 0;
    files_.writes = 0;
    files_.diskRoom = 150000;
    OpenChannel(Path(name), ChannelMode::kOutput, 1, 2);
    Outcome outcome;
    outcome.raised = RaisedBy([&] {
      for (int i = 0; i < 20000; ++i) {
        const std::string first = std::to_string(1000000 + 7 * i);
        const std::string second = " " + std::to_string(i) + (i % 3 == 0 ? "" : "\r\n");
        if (!inPlace) {
          WriteToChannel(2, first, 0x5F03);
          WriteToChannel(2, second, 0x6003);
          continue;
        }
        const OutputRoom room = QuickOutputRoom(2, first.size() + second.size());
        if (room.bytes == nullptr) {  // the buffer is due to be written out
          WriteToChannel(2, first, 0x5F03);
          WriteToChannel(2, second, 0x6003);
          continue;
        }
        ++formedInPlace;
        first.copy(room.bytes, first.size());
        second.copy(room.bytes + first.size(), second.size());
        CommitOutputRoom(room, first.size() + second.size(), 0x6003);
      }
    });
    outcome.writes = files_.writes;
    EXPECT_NO_THROW(CloseChannels());
    outcome.file = FileBytes(name);
    return outcome;
  };
  const Outcome handedOver = run("handed", false);
  const Outcome formed = run("formed", true);
  EXPECT_EQ(handedOver.raised.error, kDiskFull);
  EXPECT_EQ(formed.raised.error, handedOver.raised.error);
  EXPECT_EQ(formed.raised.location, handedOver.raised.location);
  EXPECT_EQ(formed.writes, handedOver.writes);
  EXPECT_EQ(handedOver.file.size(), 150000u);
  EXPECT_TRUE(formed.file == handedOver.file) << "the files differ";
  EXPECT_GT(formedInPlace, 5000);
}

// A disk that took only part of what was gathered: nothing is cut, and no closing byte
// makes the file look complete.
TEST_F(WithCountingFiles, AStopOnAFullDiskLeavesWhatFittedWithoutTheClosingByte) {
  files_.diskRoom = 10;
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "first\r\nsecond\r\nthi", kSomePrint);
  EXPECT_RAISES(FlushOutputChannels(), kDiskFull, kSomePrint);
  TheRunState().errorActive = true;  // as in the end of the run
  CutOutputChannelsToWholeLines();
  CloseChannels();
  EXPECT_EQ(FileBytes("out.partial"), "first\r\nsec");
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  EXPECT_EQ(files_.truncations, 0);
}

// Another program cut the output short, or wrote to it, while it was being written: the
// next write-out would leave a hole of NUL bytes or write amid the other's bytes, so it is
// refused as a write fault at the print, and nothing more is written.
TEST_F(WithCountingFiles, AnOutputCutOrGrownByAnotherProgramIsAWriteFault) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
    std::string left;
  };
  const Case cases[] = {
      {"cut", [](const std::string& path) { std::filesystem::resize_file(path, 2); }, "fi"},
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "other"; },
       "first\r\nother"},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TheRunState() = RunState{};
    const std::string name = "out" + std::to_string(file++);
    OpenChannel(Path(name), ChannelMode::kOutput, 1, 2);
    WriteToChannel(2, "first\r\n", 0x3101);
    FlushOutputChannels();
    c.change(Path(name + ".partial"));
    WriteToChannel(2, "second\r\n", 0x3102);
    EXPECT_RAISES(FlushOutputChannels(), kDiskFull, 0x3102);
    TheRunState().errorActive = true;
    CutOutputChannelsToWholeLines();
    CloseChannels();
    EXPECT_EQ(FileBytes(name + ".partial"), c.left);
    EXPECT_FALSE(std::filesystem::exists(Path(name)));
  }
}

// A write-out between prints (the timed one, or before a wait) that fails is reported at
// the statement of the print that handed over the channel's last bytes, not at the one
// that happened to run when it was due.
TEST_F(WithCountingFiles, AFailedTimedWriteOutIsReportedAtTheLastPrintsStatement) {
  files_.diskRoom = 0;
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  SetStatementNumber(120);
  WriteToChannel(2, "first\r\n", 0x3101);
  SetStatementNumber(121);
  WriteToChannel(2, "second\r\n", 0x3102);
  SetStatementNumber(77);
  const UnhandledRunError e = RaisedBy([] { FlushOutputChannels(); });
  EXPECT_EQ(e.error, kDiskFull);
  EXPECT_EQ(e.location, 0x3102);
  EXPECT_EQ(e.statementNumber, 121);
  EXPECT_EQ(TheRunState().statementNumber, 77) << "the statement running is kept";
}

TEST_F(WithCountingFiles, AFailedFlushIsRaisedWithTheLastPrintsLocation) {
  files_.diskRoom = 5;
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "first\r\n", 0x3101);
  WriteToChannel(2, "second\r\n", 0x3102);
  EXPECT_RAISES(FlushOutputChannels(), kDiskFull, 0x3102);
  files_.diskRoom = SIZE_MAX;  // room again: what was kept back still arrives
  CloseChannels();
  EXPECT_EQ(FileBytes("out"), "first\r\nsecond\r\n\x1a");
}

// Everything handed over is in the file, but it is not complete: the run must not end as
// if it were. The channel is closed all the same, so the end of the run has nothing left.
TEST_F(WithCountingFiles, AClosingByteThatDoesNotFitIsRaisedAndTheChannelIsClosed) {
  files_.diskRoom = 7;
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "first\r\n", kSomePrint);
  EXPECT_RAISES(CloseChannels(), kDiskFull, 0x1E02);
  EXPECT_EQ(LastHostError(), ENOSPC);
  EXPECT_FALSE(IsChannelOpen(2));
  EXPECT_EQ(FileBytes("out.partial"), "first\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

TEST_F(WithCountingFiles, AFailedCloseIsAWriteFaultForOutputAndNothingForInput) {
  OpenInput("in", "x\r\n", 1);
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "x\r\n", kSomePrint);
  files_.closeError = EIO;
  EXPECT_NO_THROW(CloseChannels({1}));
  EXPECT_FALSE(IsChannelOpen(1));
  EXPECT_RAISES(CloseChannels({2}), kDiskFull, 0x1E02);
  EXPECT_FALSE(IsChannelOpen(2));
  // Named before the close that failed, the file gave its name back.
  EXPECT_EQ(FileBytes("out.partial"), "x\r\n\x1a");
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

TEST_F(WithCountingFiles, FailuresWhileAnErrorIsHandledCloseQuietly) {
  files_.diskRoom = 3;
  OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
  WriteToChannel(2, "abc", kSomePrint);
  TheRunState().errorActive = true;
  EXPECT_NO_THROW(CloseChannels());
  EXPECT_FALSE(IsChannelOpen(2));
  EXPECT_EQ(FileBytes("out.partial"), "abc");
}

// The host's files, with a fault signal the instant after the first write has taken its
// bytes: before the channel has taken them off its buffer.
class FaultAfterFirstWrite : public CountingFileSystem {
 public:
  int Write(FileHandle handle, const char* bytes, size_t count, size_t& written) override {
    const int error = CountingFileSystem::Write(handle, bytes, count, written);
    if (writes == 1) raise(SIGBUS);
    return error;
  }
};

TEST_F(ChannelsTest, AFaultRightAfterAWriteDoesNotWriteTheBytesTwice) {
  const std::string piece = "0123456789\r\n";
  SubprocessSet set;
  const SubprocessSet::Started child = set.Start(ChildSetup{}, 0);
  if (child.inChild) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    freopen("/dev/null", "w", stderr);  // the report's text
    FaultAfterFirstWrite files;
    ReplaceFileSystem(&files);
    InstallFaultReport(FaultReportSetup{});
    OpenChannel(Path("out"), ChannelMode::kOutput, 1, 2);
    for (int i = 0; i < 10000; ++i) WriteToChannel(2, piece, kSomePrint);
    _exit(0);  // not reached: the first full buffer's write faults
  }
  ASSERT_NE(child.process, nullptr);
  EXPECT_EQ(child.process->Finish().signal, SIGBUS);
  // The first block was written when a piece filled the buffer; every piece handed over up
  // to that one is in the file once (the block's rest written by the fault report).
  std::string expected;
  while (expected.size() < 65536) expected += piece;
  const std::string inFile = FileBytes("out.partial");
  EXPECT_TRUE(inFile == expected) << inFile.size() << " bytes where " << expected.size()
                                  << " were handed over";
}

}  // namespace
}  // namespace geoshift
