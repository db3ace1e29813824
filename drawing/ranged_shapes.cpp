#include "drawing/ranged_shapes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "drawing/map_lines.h"
#include "host/file_system.h"
#include "host/process_pool.h"
#include "host/shared_memory.h"

namespace geoshift {

namespace {

// What a range's process hands back at the start of its slot, followed by its shapes, their
// points and the header's CoordSys line (the first range's).
struct RangeHeader {
  uint32_t whole = 0;  // 1 once the rest is written; 0: the range is read again
  uint64_t start = 0;  // where its reading began
  uint64_t end = 0;    // and ended
  ShapeReadingState endState;
  uint64_t shapeCount = 0, pointCount = 0, coordSysBytes = 0;
  MapBox moved, unmoved;
  UnmovedLines unmovedLines;
};
static_assert(std::is_trivially_copyable_v<RangeHeader> && std::is_trivially_copyable_v<MapShape> &&
              std::is_trivially_copyable_v<MapPoint>);
constexpr size_t kHeaderBytes = (sizeof(RangeHeader) + 15) / 16 * 16;

// A slot's room: a range's points take less than its bytes, a point line being longer than the
// 16 bytes of its pair in all but maps of short numbers, whose ranges that do not fit are read
// again by the main process. The mapping takes memory only where it is written.
constexpr uint64_t kSlotBaseBytes = 64 << 10;
constexpr uint64_t kSlotBytesPerRangeByte = 3;

// One map's ranges: range k is meant to start at Start(k), and starts at the first object's
// line at or after it (the first at the map's start).
struct MapRanges {
  std::string path;
  uint64_t size = 0;
  uint64_t rangeBytes = 1;
  size_t count = 0;
  size_t firstSlot = 0;  // its ranges' slots, one after the other
  size_t slotBytes = 0;
  uint64_t Start(size_t k) const { return std::min<uint64_t>(size, k * rangeBytes); }
};

// Writes the reader's shapes, where its reading began and ended, into the slot; false when
// they do not fit.
bool HandBack(MapShapeReader& reader, uint64_t start, uint64_t end, char* slot, size_t bytes) {
  const MapShapes& shapes = reader.Shapes();
  const size_t shapeBytes = shapes.shapes.size() * sizeof(MapShape);
  const size_t pointBytes = shapes.points.size() * sizeof(MapPoint);
  if (kHeaderBytes + shapeBytes + pointBytes + shapes.coordSys.size() > bytes) return false;
  char* at = slot + kHeaderBytes;
  std::memcpy(at, shapes.shapes.data(), shapeBytes);
  std::memcpy(at += shapeBytes, shapes.points.data(), pointBytes);
  std::memcpy(at += pointBytes, shapes.coordSys.data(), shapes.coordSys.size());
  RangeHeader header;
  header.start = start;
  header.end = end;
  header.endState = reader.State();
  header.shapeCount = shapes.shapes.size();
  header.pointCount = shapes.points.size();
  header.coordSysBytes = shapes.coordSys.size();
  header.moved = shapes.moved;
  header.unmoved = shapes.unmoved;
  header.unmovedLines = shapes.unmovedLines;
  header.whole = 1;
  std::memcpy(slot, &header, sizeof header);
  return true;
}

// In a range's process: reads range k of the map into its slot.
void ReadRange(const MapRanges& map, size_t k, bool moveAllObjects, char* slot) {
  FileSystem& files = TheFileSystem();
  FileHandle handle = -1;
  if (files.OpenForReading(map.path, handle) != 0) return;
  MapShapeReader reader(moveAllObjects);
  uint64_t start = 0, end = 0;
  int error = 0;
  if (k > 0) {
    error = ObjectLineAtOrAfter(handle, map.size, map.Start(k), start);
    reader.Resume(MapShapeReader::AtDataLine());
  }
  reader.ReserveFor(std::min(map.size - std::min(map.size, start), map.rangeBytes));
  if (error == 0) {
    error = ReadMapLinesBetween(handle, map.size, start, map.Start(k + 1), reader, end);
  }
  files.Close(handle);
  if (error == 0) HandBack(reader, start, end, slot, map.slotBytes);
}

// The main process's reading of one map, range after range.
struct MapJoin {
  explicit MapJoin(bool moveAllObjects) : reader(moveAllObjects) {}
  MapShapeReader reader;
  FileHandle handle = -1;
  uint64_t at = 0;  // where the reading so far ended
  int error = 0;
};

// Appends what a range's process read to the shapes read so far, and puts the reader where
// that reading ended.
void Append(MapShapeReader& reader, const RangeHeader& header, const char* slot) {
  MapShapes& shapes = reader.Shapes();
  const size_t firstPoint = shapes.points.size();
  const char* at = slot + kHeaderBytes;
  const auto* newShapes = reinterpret_cast<const MapShape*>(at);
  shapes.shapes.reserve(shapes.shapes.size() + header.shapeCount);
  for (size_t i = 0; i < header.shapeCount; ++i) {
    MapShape shape;
    std::memcpy(&shape, newShapes + i, sizeof shape);
    shape.first += firstPoint;
    shapes.shapes.push_back(shape);
  }
  at += header.shapeCount * sizeof(MapShape);
  shapes.points.resize(firstPoint + header.pointCount);
  std::memcpy(shapes.points.data() + firstPoint, at, header.pointCount * sizeof(MapPoint));
  at += header.pointCount * sizeof(MapPoint);
  if (shapes.coordSys.empty()) shapes.coordSys.assign(at, header.coordSysBytes);
  shapes.moved.Take(header.moved);
  shapes.unmoved.Take(header.unmoved);
  for (size_t kind = 0; kind < shapes.unmovedLines.counts.size(); ++kind) {
    shapes.unmovedLines.counts[kind] += header.unmovedLines.counts[kind];
  }
  reader.Resume(header.endState);
}

// Joins range k of the map: its process's shapes where they continue the reading exactly,
// else the range read here from where the reading ended (slot null: its process failed).
void JoinRange(const MapRanges& map, size_t k, MapJoin& join, const char* slot) {
  if (join.error != 0) return;
  RangeHeader header;
  if (slot != nullptr) std::memcpy(&header, slot, sizeof header);
  const bool continues = k == 0 ? join.at == 0 : join.reader.StandsAtDataLine();
  if (slot != nullptr && header.whole == 1 && header.start == join.at && continues) {
    Append(join.reader, header, slot);
    join.at = header.end;
    return;
  }
  uint64_t end = 0;
  join.error =
      ReadMapLinesBetween(join.handle, map.size, join.at, map.Start(k + 1), join.reader, end);
  join.at = end;
}

int ReadOneAfterAnother(const std::vector<std::string>& hostPaths, bool moveAllObjects,
                        std::vector<MapShapes>& shapes) {
  shapes.clear();
  for (const std::string& path : hostPaths) {
    MapShapeReader reader(moveAllObjects);
    if (const int error = ReadMapLines(path, reader)) return error;
    shapes.push_back(std::move(reader.Shapes()));
  }
  return 0;
}

}  // namespace

int ReadMapShapes(const std::vector<std::string>& hostPaths, bool moveAllObjects,
                  const ShapeReadingPlan& plan, std::vector<MapShapes>& shapes) {
  FileSystem& files = TheFileSystem();
  if (plan.processes <= 1 || !files.ReadsAtOffsets()) {
    return ReadOneAfterAnother(hostPaths, moveAllObjects, shapes);
  }
  std::vector<MapRanges> maps(hostPaths.size());
  std::vector<std::unique_ptr<MapJoin>> joins;
  int error = 0;
  bool large = false;
  for (size_t f = 0; f < maps.size(); ++f) {
    joins.push_back(std::make_unique<MapJoin>(moveAllObjects));
    MapJoin& join = *joins.back();
    if (error == 0) error = files.OpenForReading(hostPaths[f], join.handle);
    if (error == 0) error = files.Size(join.handle, maps[f].size);
    large = large || maps[f].size >= plan.fromBytes;
  }
  const auto closeAll = [&] {
    for (const auto& join : joins) {
      if (join->handle >= 0) files.Close(join->handle);
    }
  };
  if (error != 0 || !large) {
    closeAll();
    return error != 0 ? error : ReadOneAfterAnother(hostPaths, moveAllObjects, shapes);
  }
  size_t slots = 0, tasks = 0;
  uint64_t mappingBytes = 0;
  for (size_t f = 0; f < maps.size(); ++f) {
    MapRanges& map = maps[f];
    map.path = hostPaths[f];
    map.rangeBytes = std::max<uint64_t>(1, plan.rangeBytes != 0
                                               ? plan.rangeBytes
                                               : (map.size + plan.processes - 1) / plan.processes);
    map.count = static_cast<size_t>(
        std::max<uint64_t>(1, (map.size + map.rangeBytes - 1) / map.rangeBytes));
    map.slotBytes = static_cast<size_t>(kSlotBaseBytes + kSlotBytesPerRangeByte * map.rangeBytes);
    map.firstSlot = slots;
    slots += map.count;
    mappingBytes += map.count * map.slotBytes;
    tasks = std::max(tasks, map.count);
    joins[f]->reader.ReserveFor(map.size);
  }
  SharedMapping mapping;
  const bool shared = mapping.Create(static_cast<size_t>(mappingBytes));
  const auto slotOf = [&](size_t f, size_t k) {
    size_t offset = 0;
    for (size_t g = 0; g < f; ++g) offset += maps[g].count * maps[g].slotBytes;
    return mapping.data() + offset + k * maps[f].slotBytes;
  };
  // Task k reads range k of every map that has one.
  ProcessPlan pool;
  pool.count = shared ? tasks : 0;
  pool.jobs = plan.processes;
  pool.run = [&](size_t k) {
    for (size_t f = 0; f < maps.size(); ++f) {
      if (k < maps[f].count) ReadRange(maps[f], k, moveAllObjects, slotOf(f, k));
    }
    return 0;
  };
  pool.finished = [&](size_t k, const ProcessResult& result) {
    for (size_t f = 0; f < maps.size(); ++f) {
      if (k >= maps[f].count) continue;
      char* slot = slotOf(f, k);
      JoinRange(maps[f], k, *joins[f], result.exitStatus == 0 ? slot : nullptr);
      mapping.GiveBack(slot, maps[f].slotBytes);
    }
  };
  if (shared) RunInProcesses(pool);
  // Whatever no process read (none could share memory): read here.
  for (size_t f = 0; f < maps.size(); ++f) {
    for (size_t k = shared ? maps[f].count : 0; k < maps[f].count; ++k) {
      JoinRange(maps[f], k, *joins[f], nullptr);
    }
  }
  closeAll();
  shapes.clear();
  for (const auto& join : joins) {
    if (error == 0) error = join->error;
    shapes.push_back(std::move(join->reader.Shapes()));
  }
  return error;
}

}  // namespace geoshift
