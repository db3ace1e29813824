// The chunk size a run takes from its setting: bounded below, so that no setting cuts a map
// into more chunks than they are worth.
#include "parallel/chunk_plan.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(ChunkBytesFor, TheSettingIsRaisedToALeastSizeAndToABoundedNumberOfChunks) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  struct Case {
    std::optional<uint64_t> setting;
    uint64_t dataBytes;
    uint64_t chunkBytes;
  };
  const Case cases[] = {
      {std::nullopt, 100 * kMiB, kChunkBytes},  // the default
      {std::nullopt, 32 * kGiB, kChunkBytes},   // the largest map the default cuts alone
      {std::nullopt, 64 * kGiB, kMiB},          // past it, chunks grow with the map
      {1, 10000, kLeastChunkBytes},             // too small a setting is raised
      {0, 10000, kLeastChunkBytes},
      {kLeastChunkBytes - 1, 10000, kLeastChunkBytes},
      {40, 10000, 40},  // the smallest the tests convert in stays
      {16384, 8 * kMiB, 16384},
      {1, 8 * kMiB, 128},      // no more than the most chunks
      {1, 8 * kMiB + 1, 129},  // rounded up, so the last chunk is not one more
      {1, kGiB, 16384},
      {kGiB, 100, kGiB},  // a large setting is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.setting ? std::to_string(*c.setting) : "no setting") + ", " +
                 std::to_string(c.dataBytes) + " bytes");
    EXPECT_EQ(ChunkBytesFor(c.setting, c.dataBytes), c.chunkBytes);
    const uint64_t chunks = (c.dataBytes + c.chunkBytes - 1) / c.chunkBytes;
    EXPECT_LE(chunks, kMostChunksPerMap);
  }
}

// Chunks are judged only after 16 chunks' bytes and 4 MiB of the map: then less than half
// of it taken from chunks gives them up, and so do lines of more than 40 bytes on average.
TEST(ChunksStopPaying, OnlyWhenLessThanHalfOfAJudgedStretchWasTakenOrItsLinesAreLong) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  // Lines of a point map, 22 bytes each.
  const auto pointLines = [](uint64_t bytes) { return bytes / 22; };
  EXPECT_FALSE(ChunksStopPaying(0, 4 * kMiB - 1, pointLines(4 * kMiB), 64 << 10));
  EXPECT_TRUE(ChunksStopPaying(0, 4 * kMiB, pointLines(4 * kMiB), 64 << 10));
  EXPECT_TRUE(ChunksStopPaying(2 * kMiB - 1, 4 * kMiB, pointLines(4 * kMiB), 64 << 10));
  EXPECT_FALSE(ChunksStopPaying(2 * kMiB, 4 * kMiB, pointLines(4 * kMiB), 64 << 10));
  // Large chunks: 16 of them first.
  EXPECT_FALSE(ChunksStopPaying(0, 16 * 512 * 1024 - 1, pointLines(8 * kMiB), 512 << 10));
  EXPECT_TRUE(ChunksStopPaying(0, 16 * 512 * 1024, pointLines(8 * kMiB), 512 << 10));
  // Tiny chunks, as the tests convert in, never on maps below 4 MiB.
  EXPECT_FALSE(ChunksStopPaying(0, kMiB, 1, 32));
  // Everything taken, in lines of 40 bytes on average, and of a little more.
  constexpr uint64_t kBytes = 40 * 110000;
  EXPECT_FALSE(ChunksStopPaying(kBytes, kBytes, 110000, 64 << 10));
  EXPECT_TRUE(ChunksStopPaying(kBytes, kBytes, 109999, 64 << 10));
  // Long lines are judged only after the stretch, too.
  EXPECT_FALSE(ChunksStopPaying(4 * kMiB - 1, 4 * kMiB - 1, 1, 64 << 10));
}

}  // namespace
}  // namespace geoshift
