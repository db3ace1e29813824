// Reading lines: the reader, which takes most lines straight from the window, against a
// reader written here byte by byte from the line rules, over seeded random files.
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error_numbers.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "host/file_system.h"
#include "tests/line_rules.h"

namespace geoshift {
namespace {

using namespace std::literals;

constexpr size_t kLongestLine = testing::kLongestRuleLine;
constexpr size_t kWindow = 32768;
constexpr LocationCode kReadLineFailedAt = 0x5002;

// One file held in memory, whose reads deliver at most so many bytes each (a host may
// deliver fewer than asked for; the reader must not care where those cuts fall).
class OneFileSystem : public FileSystem {
 public:
  std::string bytes;
  std::vector<size_t> readLimits;  // used in turn; empty: as much as asked for
  int reads = 0;                   // counts the reads, to take the limits in turn

  int AbsolutePath(const std::string& name, std::string& absolute) override {
    absolute = "/" + name;
    return 0;
  }
  int OpenForReading(const std::string&, FileHandle& handle) override {
    handle = 3;
    offset_ = 0;
    return 0;
  }
  int CreateNew(const std::string&, FileHandle&) override { return EROFS; }
  int Lock(FileHandle, ShareLock) override { return 0; }
  int Size(FileHandle, uint64_t& size) override {
    size = bytes.size();
    return 0;
  }
  int Seek(FileHandle, uint64_t offset) override {
    offset_ = offset;
    return 0;
  }
  int Read(FileHandle, char* buffer, size_t count, size_t& got) override {
    size_t most = count;
    if (!readLimits.empty()) most = std::min(most, readLimits[reads % readLimits.size()]);
    ++reads;
    got = offset_ >= bytes.size() ? 0 : std::min(most, bytes.size() - offset_);
    bytes.copy(buffer, got, offset_);
    offset_ += got;
    return 0;
  }
  int Write(FileHandle, const char*, size_t, size_t& written) override {
    written = 0;
    return EROFS;
  }
  int Truncate(FileHandle, uint64_t) override { return EROFS; }
  int Close(FileHandle) override { return 0; }

 private:
  uint64_t offset_ = 0;
};

// What reading the file gives, one step at a time: each line with the end test after it,
// then either error 15 on the line that passed the limit or, after the last line, error 54.
struct Reading {
  std::vector<std::string> lines;
  std::vector<int16_t> endAfter;
  std::optional<uint16_t> lastError;
  bool operator==(const Reading&) const = default;
};

// The line rules, byte by byte.
Reading ReadByTheRules(const std::string& file) {
  Reading r;
  size_t at = 0;
  while (at < file.size()) {
    std::string line;
    if (!testing::ReadLineByTheRules(file, at, line)) {
      r.lastError = kTextTooLong;
      return r;
    }
    r.lines.push_back(std::move(line));
    r.endAfter.push_back(testing::AtEndByTheRules(file, at) ? -1 : 0);
  }
  r.lastError = kReadPastEnd;
  return r;
}

// The same through channel 1, reading until an error ends it. Into a text kept from line to
// line, whose room grows to the longest line, the reader takes nearly every line straight
// from the window; into a fresh text each time (freshText), which has room for 15 bytes,
// every longer line goes the general way.
Reading ReadThroughTheChannel(bool freshText = false) {
  Reading r;
  OpenChannel("in.mif", ChannelMode::kInput, 3, 1);
  std::string line = "left over from before";
  for (;;) {
    if (freshText) line = std::string();
    try {
      ReadLine(1, line);
    } catch (const UnhandledRunError& e) {
      EXPECT_EQ(e.location, kReadLineFailedAt);
      r.lastError = e.error;
      break;
    }
    r.lines.push_back(line);
    r.endAfter.push_back(AtEndOfFile(1));
  }
  CloseChannels({1});
  return r;
}

// Random files built to meet every rule and every edge: lines of 0 to 300 bytes and a few
// near the limit; endings CR LF, lone CR and lone LF, or none at the end; 0x1A inside and as
// the last byte; NULs; line ends at the 256-byte piece edges and the window's edge.
class RandomFile {
 public:
  explicit RandomFile(uint32_t seed) : random_(seed) {}

  std::string Make() {
    std::string file;
    const size_t size = Pick(6) == 0 ? Pick(3 * kWindow) : Pick(4000);
    while (file.size() < size) {
      AppendText(file, LineLength());
      AppendEnding(file);
      // Now and then a line end laid right at an edge that matters.
      if (Pick(8) == 0) PadToEdge(file);
    }
    switch (Pick(5)) {
      case 0:
        file += '\x1a';
        break;  // the closing byte
      case 1:
        AppendText(file, Pick(40));
        break;  // a last line without a line end
      case 2:
        file += '\r';
        break;  // a lone CR as the last byte
      default:
        break;
    }
    return file;
  }

 private:
  size_t Pick(size_t below) { return below == 0 ? 0 : random_() % below; }

  size_t LineLength() {
    if (Pick(200) == 0) return kLongestLine - 2 + Pick(4);  // 32 765 .. 32 768
    return Pick(301);
  }

  void AppendText(std::string& file, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      switch (Pick(60)) {
        case 0:
          file += '\0';
          break;
        case 1:
          file += '\x1a';
          break;
        case 2:
          file += '\n';
          break;
        default:
          file += static_cast<char>(Pick(5) == 0 ? 0x80 + Pick(0x80) : '-' + Pick(13));
      }
    }
  }

  void AppendEnding(std::string& file) {
    switch (Pick(10)) {
      case 0:
        file += '\r';
        break;
      case 1:
        file += '\n';
        break;
      case 2:
        file += "\r\r\n";
        break;
      default:
        file += "\r\n";
        break;
    }
  }

  // Text up to just before a piece or window edge, then a CR LF across it.
  void PadToEdge(std::string& file) {
    const size_t edge = Pick(3) == 0 ? kWindow : 256;
    const size_t fill = edge - 1 - file.size() % edge;
    if (fill > 400) return;
    file.append(fill, 'e');
    file += "\r\n";
  }

  std::mt19937 random_;
};

class LineReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheRunState() = RunState{};
    previous_ = ReplaceFileSystem(&files_);
  }
  void TearDown() override {
    CloseChannels();
    ReplaceFileSystem(previous_);
  }

  OneFileSystem files_;
  FileSystem* previous_ = nullptr;
};

TEST_F(LineReadingTest, RandomFilesReadAsTheLineRulesSay) {
  RandomFile random(20261218);
  size_t lines = 0;
  for (int i = 0; i < 1500; ++i) {
    files_.bytes = random.Make();
    files_.readLimits.clear();
    const Reading expected = ReadByTheRules(files_.bytes);
    ASSERT_EQ(ReadThroughTheChannel(), expected) << "file " << i;
    lines += expected.lines.size();
  }
  EXPECT_GT(lines, 20000u);  // the files hold many thousands of lines between them
}

// ReadLine's fast path (the line taken straight from the window) held to the general
// reader: the same seeded files read into a kept text, where the window takes every line it
// can, and into a fresh text each time, where the general reader takes every line of more
// than 15 bytes, read alike and as the line rules say; the lines at the window's edges,
// where the fast path must decline, are LinesAtTheEdgesOfTheWindow below.
TEST_F(LineReadingTest, TakeLineFromWindowAgreesWithTheGeneralReader) {
  RandomFile random(1812);
  for (int i = 0; i < 600; ++i) {
    files_.bytes = random.Make();
    files_.readLimits.clear();
    const Reading general = ReadThroughTheChannel(true);
    ASSERT_EQ(general, ReadByTheRules(files_.bytes)) << "file " << i;
    ASSERT_EQ(ReadThroughTheChannel(), general) << "file " << i;
  }
}

TEST_F(LineReadingTest, ShortHostReadsChangeNoLine) {
  RandomFile random(77);
  std::mt19937 cuts(5);
  for (int i = 0; i < 400; ++i) {
    files_.bytes = random.Make();
    files_.readLimits.clear();
    for (int k = 0; k < 7; ++k) files_.readLimits.push_back(1 + cuts() % (k < 4 ? 300 : kWindow));
    const Reading expected = ReadByTheRules(files_.bytes);
    ASSERT_EQ(ReadThroughTheChannel(), expected) << "file " << i;
  }
}

TEST_F(LineReadingTest, LinesAtTheEdgesOfTheWindow) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string longest(kLongestLine, 'x');
  const Case cases[] = {
      {"longest line with CR LF", longest + "\r\nab\r\n"},
      {"longest line with a lone CR", longest + "\rab"},
      {"one byte too many", longest + "x\r\n"},
      {"CR as the window's last byte, LF in the next", std::string(kWindow - 1, 'a') + "\r\nb"},
      {"CR as the window's last byte, no LF", std::string(kWindow - 1, 'a') + "\rb\r\n"},
      {"CR as the file's last byte", "ab\r\ncd\r"},
      {"0x1A just before the window edge", std::string(kWindow - 1, 'a') + "\x1a"
                                                                           "b\r\n"},
      {"NUL inside an ordinary line", "1.5 2\0.5\r\n3 4\r\n"s},
      {"0x1A inside a line, then at the end",
       "a\x1a"
       "b\r\nc\x1a"},
      {"line crossing the window edge",
       std::string(kWindow - 10, 'a') + "\r\n" + std::string(40, 'b') + "\r\nc\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files_.bytes = c.bytes;
    EXPECT_EQ(ReadThroughTheChannel(), ReadByTheRules(c.bytes));
  }
}

}  // namespace
}  // namespace geoshift
