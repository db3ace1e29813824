#include "parallel/chunk_plan.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "files/channels.h"
#include "host/file_system.h"
#include "host/process_pool.h"
#include "host/settings_store.h"
#include "parallel/shared_chunk_slots.h"

namespace geoshift {

namespace {

// A slot holds four times a chunk's bytes: a chunk reads at most a chunk past its end, and
// its output is about as long as what it read. A chunk whose output is longer still (a
// chunk's end far past its target, lines that grow when converted) passes its bytes in its
// message instead. The slots take memory only where written, up to the longest output.
constexpr uint64_t kSlotBytesPerChunkByte = 4;
constexpr uint64_t kMostSlotBytes = uint64_t{256} << 20;

std::optional<uint64_t> NumberSetting(std::string_view name) {
  const std::optional<std::string> text = ReadSetting(kSettingsFile, name);
  if (!text) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// A worker for each processor the run may use but one: the main process hands every result
// over, whose writes alone are the work of a few workers, and a worker sharing its processor
// holds up the whole run. With two processors, both convert.
unsigned DefaultWorkers() {
  const unsigned processors = UsableProcessors();
  return processors > 2 ? processors - 1 : processors;
}

}  // namespace

unsigned WorkersFor(unsigned workersWanted) {
  if (workersWanted != 0) return workersWanted;
  const std::optional<uint64_t> jobs = NumberSetting(kJobsSetting);
  return jobs && *jobs > 0 ? static_cast<unsigned>(std::min<uint64_t>(*jobs, 1024))
                           : DefaultWorkers();
}

uint64_t ChunkedFromBytes() {
  return NumberSetting(kChunkedFromSetting).value_or(kChunkedFromBytes);
}

// See docs/behaviour.md, "A chunk size that is set is bounded".
uint64_t ChunkBytesFor(std::optional<uint64_t> setting, uint64_t dataBytes) {
  const uint64_t fewestBytes = dataBytes / kMostChunksPerMap + (dataBytes % kMostChunksPerMap != 0);
  return std::max({setting.value_or(kChunkBytes), kLeastChunkBytes, fewestBytes});
}

bool ChunksStopPaying(uint64_t takenBytes, uint64_t coveredBytes, uint64_t coveredLines,
                      uint64_t chunkBytes) {
  const uint64_t judgedFrom = std::max(kJudgedFromBytes, kJudgedChunks * chunkBytes);
  if (coveredBytes < judgedFrom) return false;
  return takenBytes < coveredBytes / 2 || coveredBytes > coveredLines * kMostBytesPerPayingLine;
}

size_t ChunkPlan::SlotBytes() const {
  return static_cast<size_t>(std::min(chunkBytes, kMostSlotBytes / kSlotBytesPerChunkByte) *
                             kSlotBytesPerChunkByte);
}

std::optional<ChunkPlan> PlanChunks(unsigned workersWanted, const ConversionState& state) {
  const unsigned workers = WorkersFor(workersWanted);
  if (workers <= 1 || state.lineHeld) return std::nullopt;
  const uint64_t from = ChunkedFromBytes();
  const uint64_t size = ChannelInputSize(kInputChannel);
  const uint64_t dataStart = ChannelReadOffset(kInputChannel);
  if (size < from || dataStart >= size) return std::nullopt;
  const uint64_t chunkBytes = ChunkBytesFor(NumberSetting(kChunkBytesSetting), size - dataStart);
  // The chunk processes read the map at offsets of their own, leaving the file pointer they
  // share with this process alone: only a file system that can will do.
  if (!TheFileSystem().ReadsAtOffsets()) return std::nullopt;
  const uint64_t count = (size - dataStart + chunkBytes - 1) / chunkBytes;
  if (count <= 1 || count > SharedChunkSlots::kMostChunks) return std::nullopt;
  ChunkPlan plan;
  plan.dataStart = dataStart;
  plan.size = size;
  plan.chunkBytes = chunkBytes;
  plan.count = static_cast<size_t>(count);
  plan.workers = static_cast<unsigned>(std::min<uint64_t>(workers, count));
  // The ring's slots, a multiple of the workers: keeps I1.
  plan.window = static_cast<size_t>(plan.workers) * kChunksInFlightPerWorker;
  return plan;
}

}  // namespace geoshift
