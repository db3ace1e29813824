#ifndef GEOSHIFT_DRAWING_MAP_SHAPES_H_
#define GEOSHIFT_DRAWING_MAP_SHAPES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/unmoved_lines.h"
#include "drawing/picture_frame.h"

namespace geoshift {

// What a picture draws of one object or line of a map.
enum class ShapeKind : uint8_t {
  kLine,     // a polyline's section, a line's segment: its points in order
  kRing,     // a region's polygon, closed
  kDot,      // a point, a centre, a label's point, one of a multipoint's points
  kBox,      // an upright box by two corners: a rectangle, a text's box
  kEllipse,  // the ellipse in the box of its two corners
  kArc,      // the arc of the ellipse in the box of its two corners, its start and end angles
             // (degrees, counter-clockwise) as a third pair
};

struct MapPoint {
  double x = 0, y = 0;
};

struct MapShape {
  ShapeKind kind = ShapeKind::kLine;
  // A line that the conversion copied with its coordinates as they were (without
  // --all-objects: a Rect, a Roundrect, a Multipoint's points, a Center or a label line).
  bool unmoved = false;
  size_t first = 0;  // its first pair in MapShapes::points
  // Its pairs: at least one, but for a list the map ended in before its first point, which
  // can only be the last shape.
  size_t count = 0;
};

// The shapes of one map, in the order its lines give them.
struct MapShapes {
  std::vector<MapPoint> points;
  std::vector<MapShape> shapes;
  // The boxes of the moved shapes' points and of the unmoved ones' (an arc's angles aside).
  MapBox moved;
  MapBox unmoved;
  // The header's first CoordSys line, as it stands (code page 932); empty when it has none.
  std::string coordSys;
  // The lines copied unmoved, as the conversion's note counts them.
  UnmovedLines unmovedLines;
};

// Where a MapShapeReader stands between two lines: what it expects of the next line and what
// is left of the list or collection under way. Plain bytes, so that a process reading part of
// a map can hand it over.
struct ShapeReadingState {
  uint8_t expect = 0;  // MapShapeReader's Expect
  ShapeKind listKind = ShapeKind::kLine;
  bool inShape = false;
  bool shapeUnmoved = false;
  int64_t listsLeft = 0;
  int64_t pointsLeft = 0;
  int64_t partsLeft = 0;
};

// Reads a map's shapes line by line, each line as the conversion's data loop takes it: the
// keyword of each line cut as the conversion cuts it and held against the conversion's own
// names of the kinds, in the conversion's order (the seven kinds, then with every kind moved
// the kinds moved on request), and each line it would copy counted as it counts one, so that
// every line the conversion moved is read as moved and every line it copied unmoved as
// unmoved. Run on a map and on the new map that the conversion made of it, it gives the map
// before and after the move, in the same order. It reads what a conversion completed on;
// anything else (a field that is no number, a count that runs past the map's end) leaves out
// what it cannot read and never stops.
// See docs/behaviour.md, "A picture of the move".
class MapShapeReader {
 public:
  // moveAllObjects: whether the run moved every kind (--all-objects).
  explicit MapShapeReader(bool moveAllObjects) : moveAllObjects_(moveAllObjects) {}

  // The next line, without its line end. At least kLinePadding bytes after the line may be
  // read (its line end, the next lines, or bytes put there), the first of them no digit:
  // a point line's numbers are read eight bytes at a time. ReadMapLines and ReadMapText give
  // such lines.
  static constexpr size_t kLinePadding = 8;
  void Take(std::string_view line);
  // Room for the points of a map of that many bytes, so that a large map's points are not
  // copied as they grow: a point line takes at least about 16 bytes.
  void ReserveFor(uint64_t bytes);

  MapShapes& Shapes() { return shapes_; }
  const MapShapes& Shapes() const { return shapes_; }

  // Where the reader stands, and a reader put there (on the shapes it holds).
  ShapeReadingState State() const;
  void Resume(const ShapeReadingState& state);
  // The state after a map's header, at a data line outside any list and collection: where a
  // reader of part of a map begins at an object's first line.
  static ShapeReadingState AtDataLine();
  // Whether the reader stands there: the next line reads as the same line read by a reader
  // that began at it with AtDataLine, whatever came before.
  bool StandsAtDataLine() const { return IsAtDataLine(State()); }
  static bool IsAtDataLine(const ShapeReadingState& state);

 private:
  enum class Expect : uint8_t {
    kHeader,
    kDataLine,
    kListCount,     // a polygon's or a section's count line
    kListPoint,     // a point line of a list
    kArcAngles,     // an arc's angles, on the line after its box
    kTextString,    // a text's string line
    kTextBox,       // a text's box line
    kRounding,      // a moved roundrect's rounding, on the line after its box
    kUnmovedPoint,  // a point line after a multipoint copied unmoved
  };

  void TakeDataLine(std::string_view line);
  bool TakeObject(std::string_view text);
  bool TakeKindMovedOnRequest(std::string_view line);
  void TakeCopiedLine(std::string_view line);
  void TakePointLine(std::string_view line);
  void NextList();
  void BeginList(ShapeKind kind, int64_t lists);
  void BeginShape(ShapeKind kind, bool unmoved);
  void AddPoint(double x, double y);
  void EndShape();
  // A shape of two corners from the numbers of a line; an arc's angles after them.
  void AddCorners(ShapeKind kind, bool unmoved, const double* numbers);
  void AddAngles(double start, double end);
  void AddDot(double x, double y, bool unmoved);

  bool moveAllObjects_;
  MapShapes shapes_;
  Expect expect_ = Expect::kHeader;
  ShapeKind listKind_ = ShapeKind::kLine;
  int64_t listsLeft_ = 0;   // lists still to come after the one under way
  int64_t pointsLeft_ = 0;  // point lines still to come in the list under way
  int64_t partsLeft_ = 0;   // parts still to come in a collection moved on request
  bool inShape_ = false;
  bool shapeUnmoved_ = false;
};

// The unit of the map's coordinates, as its CoordSys line names it (code page 932): the
// first quoted name ("m" of `CoordSys Earth Projection 8, 104, "m", ...` or `CoordSys
// NonEarth Units "m"`), else "degrees" for a CoordSys Earth without one (latitude and
// longitude); empty when the line says neither.
std::string MapUnitsOf(std::string_view coordSys);

// A field's number as the picture reads it: a plain decimal (TryPlainDecimal), else the
// conversion's general reading of a number (an exponent, &H and &O of up to eight digits,
// none of which can overflow: the reading raises nothing); false
// for a field that is no number or none a double holds.
bool NumberOf(std::string_view field, double& value);
// Its fast path, entered from it alone: a field of an optional sign, at most 18 digits and at
// most one ".", read to within three units in the last place of its exact value, far finer than
// a picture's device unit (the conversion's own reading, exact to the last bit, cost a map's
// picture about as long as the map's conversion). False, with nothing delivered, for any
// other field.
bool TryPlainDecimal(std::string_view field, double& value);

// The numbers at the start of text, fields parted by blanks and tabs, up to count of them,
// into numbers; how many it read (it stops at the first field that is no number).
size_t LeadingNumbers(std::string_view text, double* numbers, size_t count);

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_MAP_SHAPES_H_
