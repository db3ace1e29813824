#ifndef GEOSHIFT_DRAWING_RANGED_SHAPES_H_
#define GEOSHIFT_DRAWING_RANGED_SHAPES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/map_shapes.h"

namespace geoshift {

// How maps' shapes are read: by how many processes at a time, and in ranges of how many bytes
// (0: each map's size shared among the processes). With one process, or a map smaller than
// fromBytes, a map is read in this process alone, line after line.
struct ShapeReadingPlan {
  unsigned processes = 1;
  uint64_t rangeBytes = 0;
  uint64_t fromBytes = 0;
};

// Reads the maps at hostPaths (host names) into shapes, one each, as MapShapeReader reads
// their lines one after the other. Each map is cut into byte ranges, each read by a process of
// its own from the first object's line at or after the range's start up to the first at or
// after its end, from the state after a header (the first range from the map's start). The
// ranges are joined in order: a range's shapes are taken where its reading began exactly
// where the reading before it ended, with the reader standing at a data line there; any other
// range (a count that runs past an object's end, a process that failed) is read again in this
// process from where the reading before it ended, so that the shapes are the same as read in
// one process whatever the map holds. Returns 0 or the first host error.
// See docs/behaviour.md, "A picture of the move".
int ReadMapShapes(const std::vector<std::string>& hostPaths, bool moveAllObjects,
                  const ShapeReadingPlan& plan, std::vector<MapShapes>& shapes);

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_RANGED_SHAPES_H_
