#ifndef GEOSHIFT_DRAWING_MOVE_PICTURE_H_
#define GEOSHIFT_DRAWING_MOVE_PICTURE_H_

#include <functional>
#include <string>
#include <vector>

#include "conversion/unmoved_lines.h"
#include "drawing/map_shapes.h"
#include "drawing/picture_frame.h"

namespace geoshift {

// A place known in both frames, with where the fitted transformation puts it: the old
// coordinates, the target (the new coordinates as given) and the fitted image of the old.
struct PictureControlPoint {
  double oldX = 0, oldY = 0;
  double targetX = 0, targetY = 0;
  double fittedX = 0, fittedY = 0;
};

class SvgPathWriter;

// Draws a map's shapes that were moved (moved true) or copied unmoved onto a picture's writers
// of outlines and of points, in the frame, as the picture draws them from the map's shapes
// and points: for shapes held elsewhere than in map.
using ShapesDrawer = std::function<void(const MapShapes& map, bool moved, const PictureFrame& frame,
                                        SvgPathWriter& lines, SvgPathWriter& dots)>;

// What a picture of one map's move shows.
struct MovePicture {
  std::string title;                  // UTF-8, escaped when written
  std::vector<std::string> captions;  // lines under the title (the transformation), UTF-8
  std::string units;                  // the coordinates' unit, UTF-8; empty when unknown
  const MapShapes* before = nullptr;  // the map as read
  const MapShapes* after = nullptr;   // the new map
  UnmovedLines unmoved;               // the lines copied unmoved, as the conversion counted them
  std::vector<PictureControlPoint> controlPoints;  // none: no fit
  ShapesDrawer drawShapes;  // none: before's and after's own shapes and points
};

// The picture as an SVG document (UTF-8): the map before in grey and after in colour, drawn
// to one scale in one frame with axes ticked at round numbers in the map's units, every line
// copied unmoved marked in a colour of its own where it stands, and when there are control
// points, each one's old place (grey), target and fitted place (in colour), and its residual
// from the fitted place to the target drawn enlarged by the factor the legend gives. Outlines
// are drawn at the picture's own resolution (SvgPathWriter).
// See docs/behaviour.md, "A picture of the move".
std::string MovePictureSvg(const MovePicture& picture);

// The frame the picture draws in: around the map before and after, what was copied unmoved
// and the control points.
PictureFrame MovePictureFrame(const MovePicture& picture);

// The factor the residuals are drawn enlarged by: the largest of 1, 2 and 5 times a power of
// ten that draws the longest residual (in device units as the frame draws it unenlarged) at
// most kVisibleResidual units long, never below 1 (a residual that shows as it is stays so,
// as do residuals of no length).
inline constexpr double kVisibleResidual = 40;
double ResidualFactor(double longestResidual);

// The colours, for the tests that read the rendered picture.
inline constexpr const char* kBeforeColour = "#9e9e9e";
inline constexpr const char* kAfterColour = "#1565c0";
inline constexpr const char* kUnmovedColour = "#ef6c00";
inline constexpr const char* kTargetColour = "#c62828";
inline constexpr const char* kFittedColour = "#2e7d32";

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_MOVE_PICTURE_H_
