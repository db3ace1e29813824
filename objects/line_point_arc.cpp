#include "objects/line_point_arc.h"

#include "conversion/statement_forms.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "numeric/picture_format.h"

namespace geoshift {

namespace {

constexpr std::string_view kLineKeyword = "Line ";
constexpr std::string_view kPointKeyword = "Point ";
constexpr std::string_view kArcKeyword = "Arc ";

// The statements of a segment's or a box's four numbers read, before any is transformed,
// and of its two corners moved to the old reference point.
struct CornerReadStatements {
  CornerNumberStatements corners;       // each number read
  uint16_t offX1, offY1, offX2, offY2;  // each corner less the old reference point
};
constexpr CornerReadStatements kLineCornerRead{{128, 129, 130, 131}, 132, 133, 134, 135};
constexpr CornerReadStatements kArcCornerRead{{156, 157, 158, 159}, 160, 161, 162, 163};

// The statements of both corners mapped and printed.
struct CornerPrintStatements {
  uint16_t mappedX1, mappedY1, print1, mappedX2, mappedY2, print2;
};
constexpr CornerPrintStatements kLineCornerPrint{136, 137, 138, 139, 140, 141};
constexpr CornerPrintStatements kArcCornerPrint{164, 165, 166, 167, 168, 169};

// The statements of one arc angle: turned by the rotation, then brought above 0 once.
struct ArcAngleStatements {
  uint16_t turn, correction;
};
constexpr ArcAngleStatements kArcStartAngle{170, 171};
constexpr ArcAngleStatements kArcEndAngle{172, 173};

void ReadAndTranslateCorners(ConversionState& state, const CornerReadStatements& n) {
  const TransformParams& t = state.transform;
  ReadCornerNumbers(state, n.corners);
  Statement(n.offX1);
  state.x1 = StoreDouble(static_cast<long double>(state.x1) - t.oldX);
  Statement(n.offY1);
  state.y1 = StoreDouble(static_cast<long double>(state.y1) - t.oldY);
  Statement(n.offX2);
  state.x2 = StoreDouble(static_cast<long double>(state.x2) - t.oldX);
  Statement(n.offY2);
  state.y2 = StoreDouble(static_cast<long double>(state.y2) - t.oldY);
}

void MapAndPrintCorners(ConversionState& state, const CornerPrintStatements& n,
                        ItemEnding lastEnding) {
  const TransformParams& t = state.transform;
  Statement(n.mappedX1);
  state.mappedX = MappedX(t, state.x1, state.y1);
  Statement(n.mappedY1);
  state.mappedY = MappedY(t, state.x1, state.y1);
  Statement(n.print1);
  PicturePair(kCoordPicture, state.mappedX, state.mappedY, ItemEnding::kStayOnLine);
  Statement(n.mappedX2);
  state.mappedX = MappedX(t, state.x2, state.y2);
  Statement(n.mappedY2);
  state.mappedY = MappedY(t, state.x2, state.y2);
  Statement(n.print2);
  PicturePair(kCoordPicture, state.mappedX, state.mappedY, lastEnding);
}

// The angle's own statement has started.
double TurnedArcAngle(ConversionState& state, const ArcAngleStatements& n) {
  double angle = StoreDouble(NextFieldValue(state) + state.transform.angleDeg);
  Statement(n.correction);
  if (angle < 0) angle = StoreDouble(static_cast<long double>(angle) + 360);
  return angle;
}

}  // namespace

void convertLine(ConversionState& state) {
  Statement(126);
  ConsoleText(kLineKeyword);
  Statement(127);
  FileText(kLineKeyword);
  ReadAndTranslateCorners(state, kLineCornerRead);
  MapAndPrintCorners(state, kLineCornerPrint, ItemEnding::kEndLine);
}

void convertPoint(ConversionState& state) {
  const TransformParams& t = state.transform;
  Statement(144);
  ConsoleText(kPointKeyword);
  Statement(145);
  FileText(kPointKeyword);
  Statement(146);
  state.x = StoreDouble(NextFieldValue(state));
  Statement(147);
  state.dx = StoreDouble(static_cast<long double>(state.x) - t.oldX);
  Statement(148);
  // What the cutter left after the first field: its number is the second field.
  state.dy = StoreDouble(RestFieldValue(state) - t.oldY);
  Statement(149);
  state.mappedX = MappedX(t, state.dx, state.dy);
  Statement(150);
  state.mappedY = MappedY(t, state.dx, state.dy);
  Statement(151);
  PicturePair(kCoordPicture, state.mappedX, state.mappedY, ItemEnding::kEndLine);
}

void convertArc(ConversionState& state) {
  Statement(154);
  ConsoleText(kArcKeyword);
  Statement(155);
  FileText(kArcKeyword);
  ReadAndTranslateCorners(state, kArcCornerRead);
  MapAndPrintCorners(state, kArcCornerPrint, ItemEnding::kStayOnLine);
  Statement(kArcStartAngle.turn);
  // A keyword line that ends after the box's fourth number has the angles on the next line
  // (as GDAL writes an arc): that line is taken in, and the arc is written on one line.
  // See docs/behaviour.md, "Arc with its angles on the next line".
  if (state.lastFieldTaken) ReadInputLine(state, state.lineText);
  state.a = TurnedArcAngle(state, kArcStartAngle);
  Statement(kArcEndAngle.turn);
  state.b = TurnedArcAngle(state, kArcEndAngle);
  Statement(174);
  PicturePair(kAnglePicture, state.a, state.b, ItemEnding::kEndLine);
}

}  // namespace geoshift
