#ifndef GEOSHIFT_PARALLEL_CHUNKED_CONVERSION_H_
#define GEOSHIFT_PARALLEL_CHUNKED_CONVERSION_H_

#include <cstdint>
#include <optional>

#include "conversion/driver_state.h"

namespace geoshift {

// One large map converted on several processors. When the data loop first reaches its end
// test, and the map is large enough and more than one worker is wanted, the rest of the map
// is cut into chunks of about kChunkBytes, each starting (as a guess) at an object's keyword
// line. Each chunk is converted by a forked process running the same data loop over it
// (see chunked_conversion.cpp for how, and for why the result is the sequential one), and
// the data loop, at each of its end tests, takes the results that start exactly where it
// stands, in order; everywhere else it simply goes on itself.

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

// The chunk size a setting may ask for is bounded, so that no setting makes the chunks cost
// more than the run itself: at least kLeastChunkBytes, a line or two (the smallest the tests
// convert in), and no smaller than cuts the data section into more than kMostChunksPerMap
// chunks, each of which costs the main process its bookkeeping, a message and a wait.
inline constexpr uint64_t kLeastChunkBytes = 32;
inline constexpr uint64_t kMostChunksPerMap = 65536;
// The size of the chunks of a data section of dataBytes, for the setting (none: kChunkBytes).
uint64_t ChunkBytesFor(std::optional<uint64_t> setting, uint64_t dataBytes);

// The workers of the runs in this process, as --jobs of the command line gives them; 0
// (the default) lets the settings store or the processors decide.
void SetChunkWorkers(unsigned workers);

// At the start of each conversion: the next end test decides afresh.
void PrepareChunkedConversion();

namespace chunk_detail {
// False once this run's data loop is known to go on alone.
inline constinit bool engaged = true;
void TakeChunksAtEndTest(ConversionState& state);
}  // namespace chunk_detail

// The data loop's one hook, at its end test: where
// chunks were converted elsewhere, their results are taken here and the read position is
// moved past them. In a chunk process it ends the process at the chunk's end.
inline void AtDataLoopEndTest(ConversionState& state) {
  if (chunk_detail::engaged) [[unlikely]]
    chunk_detail::TakeChunksAtEndTest(state);
}

}  // namespace geoshift

#endif  // GEOSHIFT_PARALLEL_CHUNKED_CONVERSION_H_
