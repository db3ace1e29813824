#ifndef GEOSHIFT_DRAWING_SHAPE_OUTLINES_H_
#define GEOSHIFT_DRAWING_SHAPE_OUTLINES_H_

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "drawing/map_shapes.h"
#include "drawing/picture_frame.h"
#include "drawing/svg_path.h"
#include "drawing/svg_text.h"

namespace geoshift {

// How a picture outlines a map's shapes, for any writer of SvgPathWriter's calls: the writer
// itself, or a recording of its calls made in another process (OutlineRecorder).

// An arc is drawn in steps of at most this many degrees.
inline constexpr double kArcStepDegrees = 10;
inline constexpr long kCrossArm = 3;

inline DevicePoint Device(const PictureFrame& frame, double x, double y) {
  return RoundedDevicePoint(frame.DeviceX(x), frame.DeviceY(y));
}

// The point at angle degrees (counter-clockwise from the east) on the ellipse in the box.
inline MapPoint OnEllipse(const MapPoint& a, const MapPoint& b, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  return {(a.x + b.x) / 2 + std::fabs(b.x - a.x) / 2 * std::cos(radians),
          (a.y + b.y) / 2 + std::fabs(b.y - a.y) / 2 * std::sin(radians)};
}

template <typename Lines>
void DrawBox(Lines& lines, const PictureFrame& frame, const MapPoint& a, const MapPoint& b) {
  lines.Begin(Device(frame, a.x, a.y));
  lines.To(Device(frame, b.x, a.y));
  lines.To(Device(frame, b.x, b.y));
  lines.To(Device(frame, a.x, b.y));
  lines.End(true);
}

template <typename Lines>
void DrawEllipse(Lines& lines, const PictureFrame& frame, const MapPoint& a, const MapPoint& b) {
  const DevicePoint low = Device(frame, std::min(a.x, b.x), (a.y + b.y) / 2);
  const DevicePoint high = Device(frame, std::max(a.x, b.x), (a.y + b.y) / 2);
  const long rx = (high.x - low.x) / 2;
  const long ry = std::lround(std::fabs(b.y - a.y) * frame.scale / 2);
  if (rx == 0 || ry == 0) return DrawBox(lines, frame, a, b);  // as thin as a line
  std::string steps;
  for (const long sign : {1L, -1L}) {
    steps += 'a';
    AppendWhole(steps, rx);
    steps += ' ';
    AppendWhole(steps, ry);
    steps += " 0 1 0 ";
    AppendWhole(steps, sign * 2 * rx);
    steps += " 0";
  }
  lines.Raw(DevicePoint{low.x, low.y}, steps, 2);
}

template <typename Lines>
void DrawArc(Lines& lines, const PictureFrame& frame, const MapShape& shape,
             const MapPoint* points) {
  const MapPoint& a = points[0];
  const MapPoint& b = points[1];
  double start = 0, sweep = 360;
  if (shape.count == 3) {
    start = points[2].x;
    sweep = std::fmod(points[2].y - points[2].x, 360.0);
    if (sweep <= 0) sweep += 360;
  }
  const int steps = std::max(2, static_cast<int>(std::ceil(sweep / kArcStepDegrees)));
  const MapPoint first = OnEllipse(a, b, start);
  lines.Begin(Device(frame, first.x, first.y));
  for (int i = 1; i <= steps; ++i) {
    const MapPoint next = OnEllipse(a, b, start + sweep * i / steps);
    lines.To(Device(frame, next.x, next.y));
  }
  lines.End(false);
}

// Every shape of one map that was moved (moved true) or copied unmoved, in one style each
// for lines and for points.
template <typename Writer>
void DrawShapes(const MapShape* shapes, size_t count, const MapPoint* mapPoints, bool moved,
                const PictureFrame& frame, Writer& lines, Writer& dots) {
  for (size_t s = 0; s < count; ++s) {
    const MapShape& shape = shapes[s];
    // A list the map ended in before its first point has nothing to draw.
    if (shape.unmoved == moved || shape.count == 0) continue;
    const MapPoint* points = mapPoints + shape.first;
    switch (shape.kind) {
      case ShapeKind::kLine:
      case ShapeKind::kRing: {
        lines.Begin(Device(frame, points[0].x, points[0].y));
        for (size_t i = 1; i < shape.count; ++i) lines.To(Device(frame, points[i].x, points[i].y));
        lines.End(shape.kind == ShapeKind::kRing);
        break;
      }
      case ShapeKind::kDot:
        if (moved) {
          dots.Dot(Device(frame, points[0].x, points[0].y));
        } else {
          dots.Cross(Device(frame, points[0].x, points[0].y), kCrossArm);
        }
        break;
      case ShapeKind::kBox:
        DrawBox(lines, frame, points[0], points[1]);
        break;
      case ShapeKind::kEllipse:
        DrawEllipse(lines, frame, points[0], points[1]);
        break;
      case ShapeKind::kArc:
        DrawArc(lines, frame, shape, points);
        break;
    }
  }
}

}  // namespace geoshift

#endif  // GEOSHIFT_DRAWING_SHAPE_OUTLINES_H_
