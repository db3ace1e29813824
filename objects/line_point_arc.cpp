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

// The four numbers of a box or segment, read before any is transformed, then the two
// corners moved to the old reference point; first is the statement of x1.
void ReadAndTranslateCorners(ConversionState& state, uint16_t first) {
  const TransformParams& t = state.transform;
  Statement(first);
  state.x1 = StoreDouble(NextCoordinateValue(state.lineText));
  Statement(first + 1);
  state.y1 = StoreDouble(NextCoordinateValue(state.lineText));
  Statement(first + 2);
  state.x2 = StoreDouble(NextCoordinateValue(state.lineText));
  Statement(first + 3);
  state.y2 = StoreDouble(NextCoordinateValue(state.lineText));
  Statement(first + 4);
  state.x1 = StoreDouble(static_cast<long double>(state.x1) - t.oldX);
  Statement(first + 5);
  state.y1 = StoreDouble(static_cast<long double>(state.y1) - t.oldY);
  Statement(first + 6);
  state.x2 = StoreDouble(static_cast<long double>(state.x2) - t.oldX);
  Statement(first + 7);
  state.y2 = StoreDouble(static_cast<long double>(state.y2) - t.oldY);
}

// Both corners mapped and printed; first is the statement of the first corner's x'.
void MapAndPrintCorners(ConversionState& state, uint16_t first, ItemEnding lastEnding) {
  const TransformParams& t = state.transform;
  Statement(first);
  state.mappedX = MappedX(t, state.x1, state.y1);
  Statement(first + 1);
  state.mappedY = MappedY(t, state.x1, state.y1);
  Statement(first + 2);
  PicturePair(kCoordPicture, state.mappedX, state.mappedY, ItemEnding::kStayOnLine);
  Statement(first + 3);
  state.mappedX = MappedX(t, state.x2, state.y2);
  Statement(first + 4);
  state.mappedY = MappedY(t, state.x2, state.y2);
  Statement(first + 5);
  PicturePair(kCoordPicture, state.mappedX, state.mappedY, lastEnding);
}

// An arc angle: the next field turned by the rotation, then brought above 0 once.
double TurnedArcAngle(ConversionState& state, uint16_t statement) {
  Statement(statement);
  double angle = StoreDouble(NextCoordinateValue(state.lineText) + state.transform.angleDeg);
  Statement(statement + 1);
  if (angle < 0) angle = StoreDouble(static_cast<long double>(angle) + 360);
  return angle;
}

}  // namespace

void convertLine(ConversionState& state) {
  Statement(126);
  ConsoleText(kLineKeyword);
  Statement(127);
  FileText(kLineKeyword);
  ReadAndTranslateCorners(state, 128);
  MapAndPrintCorners(state, 136, ItemEnding::kEndLine);
}

void convertPoint(ConversionState& state) {
  const TransformParams& t = state.transform;
  Statement(144);
  ConsoleText(kPointKeyword);
  Statement(145);
  FileText(kPointKeyword);
  Statement(146);
  state.x = StoreDouble(NextCoordinateValue(state.lineText));
  Statement(147);
  state.dx = StoreDouble(static_cast<long double>(state.x) - t.oldX);
  Statement(148);
  // What the cutter left after the first field: its number is the second field.
  state.dy = StoreDouble(CoordinateValue(state.lineText) - t.oldY);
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
  ReadAndTranslateCorners(state, 156);
  MapAndPrintCorners(state, 164, ItemEnding::kStayOnLine);
  state.a = TurnedArcAngle(state, 170);
  state.b = TurnedArcAngle(state, 172);
  Statement(174);
  PicturePair(kAnglePicture, state.a, state.b, ItemEnding::kEndLine);
}

}  // namespace geoshift
