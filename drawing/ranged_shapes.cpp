#include "drawing/ranged_shapes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "drawing/map_lines.h"
#include "drawing/outline_record.h"
#include "drawing/shape_outlines.h"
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
constexpr uint64_t kSlotAlignment = 16;
static_assert(kHeaderBytes % alignof(MapShape) == 0 && sizeof(MapShape) % alignof(MapPoint) == 0 &&
              kSlotAlignment % alignof(MapShape) == 0 && kSlotAlignment % alignof(MapPoint) == 0);

// A map is cut into a few ranges for each process, so that a process that runs late (on a
// processor shared with others) holds up the picture by a smaller range.
constexpr uint64_t kRangesPerProcess = 2;

// One map's ranges: range k is meant to start at Start(k), and starts at the first object's
// line at or after it (the first at the map's start).
struct MapRanges {
  std::string path;
  uint64_t size = 0;
  uint64_t rangeBytes = 1;
  size_t count = 0;
  size_t firstSlot = 0;  // its ranges' slots, one after the other
  size_t slotBytes = 0;
  char* slots = nullptr;  // the first's
  char* Slot(size_t k) const { return slots + k * slotBytes; }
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
    // None in the range: the reading before it reads on past it.
    error = ObjectLineAtOrAfter(handle, map.size, map.Start(k), map.Start(k + 1), start);
    if (error == 0 && start == map.size) {
      files.Close(handle);
      return;
    }
    reader.Resume(MapShapeReader::AtDataLine());
  }
  reader.ReserveFor(std::min(map.size - std::min(map.size, start), map.rangeBytes));
  if (error == 0) {
    error = ReadMapLinesBetween(handle, map.size, start, map.Start(k + 1), reader, end);
  }
  files.Close(handle);
  if (error == 0) HandBack(reader, start, end, slot, map.slotBytes);
}

// A stretch of a map's shapes in order: a range's, in its slot, or some of those this process
// read itself.
struct Piece {
  bool own = false;
  size_t range = 0;                     // not own: the range whose slot holds them
  size_t firstShape = 0, endShape = 0;  // own: the reader's shapes [firstShape, endShape)
};

// The main process's reading of one map, range after range.
struct MapJoin {
  explicit MapJoin(bool moveAllObjects) : reader(moveAllObjects) {}
  MapShapeReader reader;
  FileHandle handle = -1;
  uint64_t at = 0;  // where the reading so far ended
  int error = 0;
  std::vector<Piece> pieces;
};

const RangeHeader HeaderOf(const char* slot) {
  RangeHeader header;
  std::memcpy(&header, slot, sizeof header);
  return header;
}
const MapShape* ShapesOf(const char* slot) {
  return reinterpret_cast<const MapShape*>(slot + kHeaderBytes);
}
const MapPoint* PointsOf(const char* slot, const RangeHeader& header) {
  return reinterpret_cast<const MapPoint*>(slot + kHeaderBytes +
                                           header.shapeCount * sizeof(MapShape));
}

// Takes what a range's process read after the shapes read so far, and puts the reader where
// that reading ended.
void Append(MapJoin& join, size_t k, const RangeHeader& header, const char* slot) {
  MapShapes& shapes = join.reader.Shapes();
  const char* coordSys = reinterpret_cast<const char*>(PointsOf(slot, header) + header.pointCount);
  if (shapes.coordSys.empty()) shapes.coordSys.assign(coordSys, header.coordSysBytes);
  shapes.moved.Take(header.moved);
  shapes.unmoved.Take(header.unmoved);
  for (size_t kind = 0; kind < shapes.unmovedLines.counts.size(); ++kind) {
    shapes.unmovedLines.counts[kind] += header.unmovedLines.counts[kind];
  }
  join.reader.Resume(header.endState);
  join.at = header.end;
  join.pieces.push_back({false, k, 0, 0});
}

// Joins range k of the map: its process's shapes where they continue the reading exactly and
// end where the next reading can go on (at a data line, or the map's end), else the range
// read here from where the reading ended (slot null: its process failed).
void JoinRange(const MapRanges& map, size_t k, MapJoin& join, const char* slot) {
  // Every line that begins in the range was read with those before it.
  if (join.error != 0 || join.at >= map.Start(k + 1)) return;
  if (slot != nullptr) {
    const RangeHeader header = HeaderOf(slot);
    const bool continues = k == 0 ? join.at == 0 : join.reader.StandsAtDataLine();
    const bool goesOn = header.end == map.size || MapShapeReader::IsAtDataLine(header.endState);
    if (header.whole == 1 && header.start == join.at && continues && goesOn) {
      return Append(join, k, header, slot);
    }
  }
  const size_t first = join.reader.Shapes().shapes.size();
  uint64_t end = 0;
  join.error =
      ReadMapLinesBetween(join.handle, map.size, join.at, map.Start(k + 1), join.reader, end);
  join.at = end;
  // A list begun in the stretch before, read here too, may go on or be dropped.
  if (join.pieces.empty() || !join.pieces.back().own) join.pieces.push_back({true, 0, first, 0});
  join.pieces.back().endShape = join.reader.Shapes().shapes.size();
}

}  // namespace

struct RangedShapes::State {
  std::vector<MapRanges> maps;
  std::vector<std::unique_ptr<MapJoin>> joins;
  SharedMapping mapping;
  size_t tasks = 0;
  bool parallel = false;
};

RangedShapes::RangedShapes() : state_(std::make_unique<State>()) {}
RangedShapes::~RangedShapes() = default;

const MapShapes& RangedShapes::Map(size_t f) const { return state_->joins[f]->reader.Shapes(); }

MapShapes RangedShapes::Gathered(size_t f) const {
  const MapJoin& join = *state_->joins[f];
  const MapShapes& own = join.reader.Shapes();
  MapShapes all;
  all.moved = own.moved;
  all.unmoved = own.unmoved;
  all.coordSys = own.coordSys;
  all.unmovedLines = own.unmovedLines;
  const auto take = [&all](const MapShape* shapes, size_t count, const MapPoint* points) {
    for (size_t i = 0; i < count; ++i) {
      MapShape shape = shapes[i];
      const size_t first = all.points.size();
      all.points.insert(all.points.end(), points + shape.first, points + shape.first + shape.count);
      shape.first = first;
      all.shapes.push_back(shape);
    }
  };
  for (const Piece& piece : join.pieces) {
    if (piece.own) {
      take(own.shapes.data() + piece.firstShape, piece.endShape - piece.firstShape,
           own.points.data());
    } else {
      const char* slot = state_->maps[f].Slot(piece.range);
      const RangeHeader header = HeaderOf(slot);
      take(ShapesOf(slot), header.shapeCount, PointsOf(slot, header));
    }
  }
  return all;
}

int RangedShapes::Read(const std::vector<std::string>& hostPaths, bool moveAllObjects,
                       const ShapeReadingPlan& plan) {
  State& state = *state_;
  FileSystem& files = TheFileSystem();
  processes_ = plan.processes;
  state.maps.assign(hostPaths.size(), MapRanges());
  state.joins.clear();
  int error = 0;
  bool large = false;
  for (size_t f = 0; f < hostPaths.size(); ++f) {
    state.joins.push_back(std::make_unique<MapJoin>(moveAllObjects));
    MapJoin& join = *state.joins.back();
    MapRanges& map = state.maps[f];
    map.path = hostPaths[f];
    if (error == 0) error = files.OpenForReading(hostPaths[f], join.handle);
    if (error == 0) error = files.Size(join.handle, map.size);
    large = large || map.size >= plan.fromBytes;
  }
  const auto closeAll = [&] {
    for (const auto& join : state.joins) {
      if (join->handle >= 0) files.Close(join->handle);
      join->handle = -1;
    }
  };
  state.parallel = error == 0 && large && plan.processes > 1 && files.ReadsAtOffsets();
  if (!state.parallel) {
    closeAll();
    if (error != 0) return error;
    // Line after line, in this process.
    for (size_t f = 0; f < hostPaths.size() && error == 0; ++f) {
      MapJoin& join = *state.joins[f];
      error = ReadMapLines(hostPaths[f], join.reader);
      join.pieces.push_back({true, 0, 0, join.reader.Shapes().shapes.size()});
    }
    return error;
  }
  uint64_t mappingBytes = 0;
  for (size_t f = 0; f < state.maps.size(); ++f) {
    MapRanges& map = state.maps[f];
    map.rangeBytes = std::max<uint64_t>(
        1, plan.rangeBytes != 0 ? plan.rangeBytes
                                : (map.size + kRangesPerProcess * plan.processes - 1) /
                                      (kRangesPerProcess * plan.processes));
    map.count = static_cast<size_t>(
        std::max<uint64_t>(1, (map.size + map.rangeBytes - 1) / map.rangeBytes));
    // Whole multiples of 16 bytes, so that every slot's shapes and points, read in place,
    // stand at their types' alignment.
    map.slotBytes = static_cast<size_t>(
        (kSlotBaseBytes + kSlotBytesPerRangeByte * map.rangeBytes + kSlotAlignment - 1) /
        kSlotAlignment * kSlotAlignment);
    map.firstSlot = static_cast<size_t>(mappingBytes);
    mappingBytes += map.count * map.slotBytes;
    state.tasks = std::max(state.tasks, map.count);
  }
  const bool shared = state.mapping.Create(static_cast<size_t>(mappingBytes));
  for (MapRanges& map : state.maps) map.slots = state.mapping.data() + map.firstSlot;
  // Task k reads range k of every map that has one.
  ProcessPlan pool;
  pool.count = shared ? state.tasks : 0;
  pool.jobs = plan.processes;
  pool.run = [&](size_t k) {
    for (const MapRanges& map : state.maps) {
      if (k < map.count) ReadRange(map, k, moveAllObjects, map.Slot(k));
    }
    return 0;
  };
  pool.finished = [&](size_t k, const ProcessResult& result) {
    for (size_t f = 0; f < state.maps.size(); ++f) {
      const MapRanges& map = state.maps[f];
      if (k < map.count) {
        JoinRange(map, k, *state.joins[f], result.exitStatus == 0 ? map.Slot(k) : nullptr);
      }
    }
  };
  if (shared) RunInProcesses(pool);
  // Whatever no process read (none could share memory): read here.
  for (size_t f = 0; f < state.maps.size(); ++f) {
    for (size_t k = shared ? state.maps[f].count : 0; k < state.maps[f].count; ++k) {
      JoinRange(state.maps[f], k, *state.joins[f], nullptr);
    }
  }
  closeAll();
  for (const auto& join : state.joins) {
    if (error == 0) error = join->error;
  }
  return error;
}

namespace {

// A range's outlines, recorded in its slot of the second mapping: the outlines and the points
// of the moved shapes, then of those copied unmoved.
struct OutlineHeader {
  uint32_t whole = 0;
  uint64_t bytes[4] = {};
};
constexpr size_t kOutlineHeaderBytes = (sizeof(OutlineHeader) + 15) / 16 * 16;

// The most a range's recording takes: a line's point at most its op and two numbers, a shape
// at most an arc's steps or an ellipse's arcs.
uint64_t OutlineBytesFor(const RangeHeader& header) {
  constexpr uint64_t kPointBytes = 1 + 2 * 8;
  constexpr uint64_t kShapeBytes = 64 * kPointBytes + 256;
  // A line's text: at most a point's 2 numbers of 8 digits, a sign and a blank each.
  constexpr uint64_t kTextBytes = 2 * (8 + 2);
  return kOutlineHeaderBytes + header.pointCount * (kPointBytes + kTextBytes) +
         header.shapeCount * (kShapeBytes + 64 * kTextBytes + 5 * kPointBytes);
}

void RecordOutlines(const char* slot, const PictureFrame& frame, char* out) {
  const RangeHeader header = HeaderOf(slot);
  std::string records[4];
  for (const bool moved : {true, false}) {
    OutlineRecorder lines(records[moved ? 0 : 2], true);
    OutlineRecorder dots(records[moved ? 1 : 3], false);
    for (size_t i = 0; i < header.shapeCount; ++i) {
      lines.SetShape(i);
      DrawShapes(ShapesOf(slot) + i, 1, PointsOf(slot, header), moved, frame, lines, dots);
    }
  }
  OutlineHeader written;
  char* at = out + kOutlineHeaderBytes;
  for (size_t i = 0; i < 4; ++i) {
    written.bytes[i] = records[i].size();
    std::memcpy(at, records[i].data(), records[i].size());
    at += records[i].size();
  }
  written.whole = 1;
  std::memcpy(out, &written, sizeof written);
}

}  // namespace

std::string RangedShapes::PictureSvg(MovePicture picture) const {
  const State& state = *state_;
  picture.before = &Map(0);
  picture.after = &Map(1);
  if (!state.parallel) return MovePictureSvg(picture);
  const PictureFrame frame = MovePictureFrame(picture);
  // The ranges' outlines, recorded by processes of their own.
  std::vector<std::vector<size_t>> outlineAt(state.maps.size());
  uint64_t outlineBytes = 0;
  for (size_t f = 0; f < state.maps.size(); ++f) {
    outlineAt[f].assign(state.maps[f].count, 0);
    for (const Piece& piece : state.joins[f]->pieces) {
      if (piece.own) continue;
      outlineAt[f][piece.range] = static_cast<size_t>(outlineBytes);
      outlineBytes += OutlineBytesFor(HeaderOf(state.maps[f].Slot(piece.range)));
    }
  }
  SharedMapping outlines;
  std::vector<bool> recorded(state.tasks, false);
  if (outlineBytes > 0 && outlines.Create(static_cast<size_t>(outlineBytes))) {
    ProcessPlan pool;
    pool.count = state.tasks;
    pool.jobs = processes_;
    pool.run = [&](size_t k) {
      for (size_t f = 0; f < state.maps.size(); ++f) {
        for (const Piece& piece : state.joins[f]->pieces) {
          if (!piece.own && piece.range == k) {
            RecordOutlines(state.maps[f].Slot(k), frame, outlines.data() + outlineAt[f][k]);
          }
        }
      }
      return 0;
    };
    pool.finished = [&](size_t k, const ProcessResult& result) {
      recorded[k] = result.exitStatus == 0;
    };
    RunInProcesses(pool);
  }
  picture.drawShapes = [&](const MapShapes& map, bool moved, const PictureFrame& shown,
                           SvgPathWriter& lines, SvgPathWriter& dots) {
    const size_t f = &map == &Map(0) ? 0 : 1;
    const MapShapes& own = Map(f);
    for (const Piece& piece : state.joins[f]->pieces) {
      if (piece.own) {
        DrawShapes(own.shapes.data() + piece.firstShape, piece.endShape - piece.firstShape,
                   own.points.data(), moved, shown, lines, dots);
        continue;
      }
      const char* slot = state.maps[f].Slot(piece.range);
      OutlineHeader header;
      if (recorded[piece.range]) {
        std::memcpy(&header, outlines.data() + outlineAt[f][piece.range], sizeof header);
      }
      if (header.whole != 1) {
        const RangeHeader read = HeaderOf(slot);
        DrawShapes(ShapesOf(slot), read.shapeCount, PointsOf(slot, read), moved, shown, lines,
                   dots);
        continue;
      }
      const char* at = outlines.data() + outlineAt[f][piece.range] + kOutlineHeaderBytes;
      const size_t skip = moved ? 0 : header.bytes[0] + header.bytes[1];
      const size_t first = moved ? 0 : 2;
      const RangeHeader read = HeaderOf(slot);
      const auto drawShape = [&](size_t shape) {
        if (shape < read.shapeCount) {
          DrawShapes(ShapesOf(slot) + shape, 1, PointsOf(slot, read), moved, shown, lines, dots);
        }
      };
      ReplayOutlines(std::string_view(at + skip, header.bytes[first]), lines, drawShape);
      ReplayOutlines(std::string_view(at + skip + header.bytes[first], header.bytes[first + 1]),
                     dots, drawShape);
    }
  };
  return MovePictureSvg(picture);
}

}  // namespace geoshift
