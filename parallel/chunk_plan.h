#ifndef GEOSHIFT_PARALLEL_CHUNK_PLAN_H_
#define GEOSHIFT_PARALLEL_CHUNK_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion/driver_state.h"

namespace geoshift {

// Half a mebibyte: each worker's few chunks in flight are held in memory shared with the
// main process, so the chunk's size sets how much memory a run takes; chunks much smaller
// cost more in their messages and waits than they save, and the first results come no
// sooner than a chunk is converted.
inline constexpr uint64_t kChunkBytes = 512 << 10;
// Smaller maps are converted by the data loop alone: the processes would cost more than
// they save.
inline constexpr uint64_t kChunkedFromBytes = 8 << 20;
// The names in the settings store that choose otherwise: the workers of a dialogue's run
// (default: one for each online processor the process may run on but one, which the run's
// own process needs; both of two), the chunk size, and the map size from which chunks are
// used. Mostly for tests, which convert small maps in tiny chunks.
inline constexpr std::string_view kJobsSetting = "ConversionJobs";
inline constexpr std::string_view kChunkBytesSetting = "ChunkBytes";
inline constexpr std::string_view kChunkedFromSetting = "ChunkedFromBytes";

// The workers for the workers asked for (0: the settings store's or the processors' choice),
// and the map size from which they are used (the setting's, or kChunkedFromBytes).
unsigned WorkersFor(unsigned workersWanted);
uint64_t ChunkedFromBytes();

// The chunk size a setting may ask for is bounded, so that no setting makes the chunks cost
// more than the run itself: at least kLeastChunkBytes, a line or two (the smallest the tests
// convert in), and no smaller than cuts the data section into more than kMostChunksPerMap
// chunks, each of which costs the main process its bookkeeping, a message and a wait.
inline constexpr uint64_t kLeastChunkBytes = 32;
inline constexpr uint64_t kMostChunksPerMap = 65536;
// The size of the chunks of a data section of dataBytes, for the setting (none: kChunkBytes).
uint64_t ChunkBytesFor(std::optional<uint64_t> setting, uint64_t dataBytes);

// A stretch that search for an object keyword may cover past a chunk's target start.
inline constexpr uint64_t kKeywordSearchBytes = 64 << 10;
// Chunks converted and not yet taken, per worker: the slots of the ring, of which each
// worker's chunks use their own, one after the other.
inline constexpr size_t kChunksInFlightPerWorker = 3;

// Whether chunks have stopped paying, and the data loop is better off alone: once it has
// gone over kJudgedChunks chunks' bytes of the map since the chunks began (and at least
// kJudgedFromBytes), either less than half of them were taken from chunks, or their lines
// were longer than kMostBytesPerPayingLine on average. A map whose chunks mostly do not fit
// where the data loop stands would otherwise be converted twice, by the chunk processes and
// by the data loop. A map of long lines costs one process little more than reading and
// writing its bytes, and chunks add nearly as much again by the bytes (each chunk's output
// copied into its slot and out of it, the slots' pages): measured on maps of regions of 2
// points, each with 2 to 5 copied lines of 128 to 2048 bytes (44 to 865 bytes a line), 1.7
// to 2.1 times the processor time of one process, against 1.15 to 1.25 on maps of point
// lines (22 bytes a line) and of small regions with their style lines and rectangles (29).
// See docs/behaviour.md, "Chunks that do not pay are given up".
inline constexpr uint64_t kJudgedChunks = 16;
inline constexpr uint64_t kJudgedFromBytes = 4 << 20;
inline constexpr uint64_t kMostBytesPerPayingLine = 40;
bool ChunksStopPaying(uint64_t takenBytes, uint64_t coveredBytes, uint64_t coveredLines,
                      uint64_t chunkBytes);

// How the rest of a map, from the data loop's first end test, is cut into chunks and shared
// among the workers: chunk k is meant to start at Target(k) (its real start is the first
// object found near there), and belongs to lane k modulo the workers, whose chunks one
// process converts one after the other.
struct ChunkPlan {
  uint64_t dataStart = 0;  // the read position of the first end test
  uint64_t size = 0;       // the map's
  uint64_t chunkBytes = kChunkBytes;
  size_t count = 0;
  unsigned workers = 1;
  size_t window = 1;  // the chunks in flight at most: converted, and not yet taken or passed

  uint64_t Target(size_t k) const { return dataStart + k * chunkBytes; }
  // The bytes of each shared slot: room for what a chunk writes, bounded.
  size_t SlotBytes() const;
};

// At the data loop's first end test: the plan when chunks are to be used, from the workers
// asked for (0: the settings store's or the processors' choice), the settings and the map;
// nothing when the data loop is better off alone.
// See docs/behaviour.md, "A large map is converted on every processor".
std::optional<ChunkPlan> PlanChunks(unsigned workersWanted, const ConversionState& state);

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CHUNK_PLAN_H_
