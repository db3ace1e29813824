#ifndef GEOSHIFT_DRAWING_RANGED_SHAPES_H_
#define GEOSHIFT_DRAWING_RANGED_SHAPES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/map_shapes.h"
#include "drawing/move_picture.h"

namespace geoshift {

// How maps' shapes are read and drawn: by how many processes at a time, and in ranges of how
// many bytes (0: each map's size shared among the processes). With one process, or maps all
// smaller than fromBytes, the maps are read in this process alone, line after line.
struct ShapeReadingPlan {
  unsigned processes = 1;
  uint64_t rangeBytes = 0;
  uint64_t fromBytes = 0;
};

// Maps' shapes read as MapShapeReader reads their lines one after the other, and their
// picture, on several processes.
//
// Each map is cut into byte ranges, each read by a process of its own from the first object's
// line at or after the range's start up to the first at or after its end, from the state
// after a header (the first range from the map's start); the shapes stay in memory shared
// with this process. The ranges are joined in order: a range's shapes are taken where its
// reading began exactly where the reading before it ended, with the reader at a data line
// there, and ended at a data line or the map's end; any other range (a count that runs past
// an object's end, a process that failed) is read again in this process from where the
// reading before it ended, so that the shapes are those read in one process whatever the map
// holds. The picture's outlines of the ranges' shapes are then recorded by processes of their
// own in the picture's frame, and written in order into the picture, so that the picture is
// byte for byte the one drawn in one process.
// See docs/behaviour.md, "A picture of the move".
class RangedShapes {
 public:
  RangedShapes();
  ~RangedShapes();
  RangedShapes(const RangedShapes&) = delete;
  RangedShapes& operator=(const RangedShapes&) = delete;

  // Reads the maps at hostPaths (host names). Returns 0 or the first host error.
  int Read(const std::vector<std::string>& hostPaths, bool moveAllObjects,
           const ShapeReadingPlan& plan);

  // Map f's boxes, CoordSys line and unmoved lines, with the shapes this process read itself:
  // what a picture is framed by, drawn by PictureSvg.
  const MapShapes& Map(size_t f) const;
  // Every shape of map f in order, gathered into one (for the tests).
  MapShapes Gathered(size_t f) const;

  // MovePictureSvg of the picture with map 0 before and map 1 after.
  std::string PictureSvg(MovePicture picture) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
  unsigned processes_ = 1;
};

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_RANGED_SHAPES_H_
