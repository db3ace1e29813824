// Any bytes read as lines through channel 1, with the host's reads cut into pieces of
// chosen sizes: the lines, put back together, give exactly the file under the line rules,
// however the pieces fall.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "files/channels.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_entry.h"
#include "fuzz/memory_file_system.h"
#include "tests/line_rules.h"

namespace geoshift::fuzzing {
namespace {

constexpr char kName[] = "map.mif";

// What reading the file line by line until its end gives, straight from the line rules.
struct Reading {
  std::vector<std::string> lines;
  bool tooLong = false;  // a line reached 32 768 bytes: error 15
  size_t leftOver = 0;   // bytes left when the end test first says "end"
};

Reading ReadByTheRules(std::string_view file) {
  Reading r;
  size_t at = 0;
  while (!testing::AtEndByTheRules(file, at)) {
    std::string line;
    if (!testing::ReadLineByTheRules(file, at, line)) {
      r.tooLong = true;
      return r;
    }
    r.lines.push_back(std::move(line));
  }
  r.leftOver = file.size() - at;
  return r;
}

// The same through the channel.
Reading ReadThroughTheChannel(std::optional<std::string>& afterEnd,
                              std::optional<uint16_t>& afterEndError) {
  Reading r;
  OpenChannel(kName, ChannelMode::kInput, 3, 1);
  try {
    while (AtEndOfFile(1) == 0) {
      std::string line = "left over";
      ReadLine(1, line);
      r.lines.push_back(std::move(line));
    }
  } catch (const UnhandledRunError& e) {
    if (e.error != kTextTooLong) throw;
    r.tooLong = true;
    return r;
  }
  // One read more: a lone closing 0x1A gives an empty line; nothing left is error 54.
  try {
    std::string line = "left over";
    ReadLine(1, line);
    afterEnd = line;
    FUZZ_CHECK(AtEndOfFile(1) != 0, "");
  } catch (const UnhandledRunError& e) {
    afterEndError = e.error;
  }
  return r;
}

MemoryFileSystem& Files() {
  static MemoryFileSystem files;
  return files;
}

}  // namespace
}  // namespace geoshift::fuzzing

// The first byte gives the number of piece sizes that follow it (up to 15), each byte a
// size of 1 to 256; the rest is the file.
namespace geoshift::fuzzing {

void SetUpTarget() { ReplaceFileSystem(&Files()); }

void TryInput(const FuzzInput& in) {
  const std::string_view input = in.whole;
  const size_t pieceCount = std::min<size_t>(in.choice % 16, in.rest.size());
  MemoryFileSystem& files = Files();
  files.Reset();
  for (size_t i = 0; i < pieceCount; ++i)
    files.readPieces.push_back(size_t{static_cast<uint8_t>(in.rest[i])} + 1);
  const std::string_view file = in.rest.substr(pieceCount);
  files.files[MemoryFileSystem::PathOf(kName)] = std::string(file);

  const Reading expected = ReadByTheRules(file);
  std::optional<std::string> afterEnd;
  std::optional<uint16_t> afterEndError;
  Reading got;
  try {
    got = ReadThroughTheChannel(afterEnd, afterEndError);
  } catch (const UnhandledRunError&) {
    Broken("an error raised while reading", input);
  }
  CloseChannels();
  FUZZ_CHECK(files.OpenHandles() == 0, input);

  FUZZ_CHECK(got.tooLong == expected.tooLong, input);
  FUZZ_CHECK(got.lines == expected.lines, input);
  if (!expected.tooLong) {
    // What the end test leaves is a lone 0x1A at most; reading it gives an empty line.
    if (expected.leftOver == 1) {
      FUZZ_CHECK(afterEnd.has_value() && afterEnd->empty(), input);
    } else {
      FUZZ_CHECK(expected.leftOver == 0 && afterEndError == kReadPastEnd, input);
    }
  }
}

}  // namespace geoshift::fuzzing
