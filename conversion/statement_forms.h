#ifndef GEOSHIFT_CONVERSION_STATEMENT_FORMS_H_
#define GEOSHIFT_CONVERSION_STATEMENT_FORMS_H_

#include <cstdint>
#include <string_view>

#include "conversion/driver_state.h"
#include "conversion/written_extent.h"
#include "core/line_position.h"
#include "numeric/picture_format.h"
#include "print/picture_print.h"
#include "text/number_parse.h"
#include "text/text_ops.h"

namespace geoshift {

// The few statement shapes that the driver and the object handlers are written in: a
// print of one item to the console or to the output channel, a picture print of numbers to
// the output channel, and the number value of a field.

// One item on the console: a line (CR LF after it) or text that leaves the line open.
void ConsoleLine(std::string_view text);
void ConsoleText(std::string_view text);

// One item on the output channel: a line, or text that leaves the line open. A line goes
// straight into the output's free room where there is room (TryPrintLine).
void FileLine(std::string_view text);
void FileText(std::string_view text);

// Whether a picture print writes a coordinate pair: every coordinate is written with the
// coordinate picture, and nothing else is. Decided at compile time where the picture is a
// constant, as at every handler's print.
inline bool IsCoordinatePicture(std::string_view picture) { return picture == kCoordPicture; }

// The picture print of a stored coordinate pair, which first joins the written extent where
// the run keeps it. Out of line, with the print's own steps inlined into it, so that the
// point line of a handler stays one call, as small as the print's alone: grown in the
// handlers, where the point line's steps are inlined several times over, the extent made
// the inliner leave their statement starts as calls.
// See docs/behaviour.md, "Coordinates outside the header's Bounds are noted".
void CoordinatePicturePair(double first, double second, ItemEnding lastEnding);

// A picture print of stored values on the output channel: the first ends StayOnLine, the
// second (or the only one) ends with lastEnding. The pair is every point line of a map:
// inline, one call to the statement.
inline void PicturePair(std::string_view picture, double first, double second,
                        ItemEnding lastEnding) {
  if (IsCoordinatePicture(picture)) return CoordinatePicturePair(first, second, lastEnding);
  PrintPicturePair(kOutputChannel, picture, first, second, lastEnding);
}
void PictureSingle(std::string_view picture, double value, ItemEnding ending);
// The same for values computed for the items in working precision (x' - hw and the like);
// they are rounded to double and checked by the picture print, and a coordinate pair joins
// the written extent, where the run keeps it, as the print rounded it.
void ComputedPicturePair(std::string_view picture, long double first, long double second,
                         ItemEnding lastEnding);

// The number value of a count field with the ordinary conversion, as a count; error 13
// when the field does not hold one number (HoldsOneNumber).
int32_t CountValue(std::string_view field);
// Its fast path, entered from it alone: a count as maps write it, blanks, one to nine
// digits and blanks ("1", "  1", " 24"). Such a field holds one number, whose conversion
// is the digits' integer exactly whatever type it takes (nine digits stay below 2^31), and
// that integer is the count. False, with nothing done, for any other field.
bool TryPlainCount(std::string_view field, int32_t& count);

// The number forms of the handlers' coordinate and angle fields, each field held to one
// number: error 13 when it holds anything else, and when it is missing because the field
// cutter has already returned the last field of lineText. Each is read as a double, so
// that a short field such as 35.1 keeps its full precision.
// See docs/behaviour.md, "A field that is not a number stops the run".
// See docs/behaviour.md, "Coordinates and angles are read as doubles".
// The number value of the next field cut off lineText.
long double NextFieldValue(ConversionState& state);
// The number value of what the cutter left in lineText (a point line's second field).
long double RestFieldValue(ConversionState& state);

// The four numbers of a box or a segment, x1 y1 x2 y2, each the next field's value read at
// its own statement into the state's x1, y1, x2 and y2.
struct CornerNumberStatements {
  uint16_t x1, y1, x2, y2;
};
void ReadCornerNumbers(ConversionState& state, const CornerNumberStatements& n);

// For a handler that writes its keyword line as it was up to its numbers: notes whether
// the data loop's cut of the keyword returned the line's last field, so that the first
// number is then a field that is missing, as after any other cut.
void NoteKeywordCut(ConversionState& state);
// The next field cut off lineText and passed over (a word before the numbers); error 13
// when it is missing, as for a number.
void SkipNextField(ConversionState& state);
// The data line's bytes before what lineText still holds: its indentation and the fields
// cut off it, as they were written. lineText is what the cuts left of lineCopy.
std::string_view CutOffPart(const ConversionState& state);

// The fast path of a point line's read and its two fields (ReadInputLine of lineText, then
// NextFieldValue and RestFieldValue), for the point loops alone, which take the steps where
// it declines: taken when no line is held, the read window holds the whole line
// (PeekInputLine), the line's cut starts its statements in one step (CutsInOneStep on the
// one scan of its leading field), and both fields are read by the fast path of the
// one-number read (TryPlainCoordinate). Then none of those steps can raise: the line is
// taken as the read takes it, the cut's statements start, and x and y are the values the
// steps give. lineText and the cut's room are left as they were, since no step reads them
// before the next line is read into lineText. False, with nothing done, for anything else.
bool TryPointLineValues(ConversionState& state, long double& x, long double& y);
// The same checks on a line read into lineText (when no line is held), for a line the read
// window does not hold whole: x and y as the steps give them when the line passes them;
// false when it does not (the line is read all the same) or a line is held. For runs of
// point lines converted apart from their list (ConvertPlainPointLine), not for the loops.
bool TryPlainPointLineValues(ConversionState& state, long double& x, long double& y);

}  // namespace geoshift

#endif  // GEOSHIFT_CONVERSION_STATEMENT_FORMS_H_
