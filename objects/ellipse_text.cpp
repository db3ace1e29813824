#include "objects/ellipse_text.h"

#include "conversion/field_cutter.h"
#include "conversion/statement_forms.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "numeric/picture_format.h"
#include "objects/text_angle_line.h"
#include "objects/upright_box.h"
#include "print/print_statements.h"

namespace geoshift {

namespace {

constexpr std::string_view kEllipseKeyword = "Ellipse ";
constexpr std::string_view kTextConsoleKeyword = "Text ";
constexpr std::string_view kTextKeyword = "Text";
constexpr std::string_view kBoxIndent = "   ";  // the coordinate field's own blank makes four
constexpr std::string_view kAngleIndent = "    ";
constexpr std::string_view kEmptyAngleLine = "    Angle";

constexpr std::string_view kTextWithStringKeyword = "Text ";

constexpr UprightBoxStatements kEllipseBox{
    {180, 181, 182, 183}, 184, 185, 186, 187, 189, 190, 191, 192, 193, 194, 195, 196};

// Drops the indentation of a box or angle line in place: its leading blanks and tabs,
// however many, rather than four bytes unread, which cut into a number indented otherwise.
// See docs/behaviour.md, "Text lines indented any way".
void DropIndent(TextVariable& line) {
  const size_t indentation = line.size() - WithoutIndentation(line).size();
  line.erase(0, indentation);
}

// The statements of a text angle brought into range: 360 added once when negative, then
// 360 taken off once when above 360.
struct AngleCorrectionStatements {
  uint16_t belowZero, above360;
};
constexpr AngleCorrectionStatements kRotationAngleCorrection{225, 226};
constexpr AngleCorrectionStatements kTurnedAngleCorrection{233, 234};

void CorrectTextAngle(ConversionState& state, const AngleCorrectionStatements& n) {
  Statement(n.belowZero);
  if (state.a < 0) state.a = StoreDouble(static_cast<long double>(state.a) + 360);
  Statement(n.above360);
  if (state.a > 360) state.a = StoreDouble(static_cast<long double>(state.a) - 360);
}

// Reads the next of the lines that may follow a text's box (its font, option and angle
// lines) into lineText; where the map ends there instead, lineText is the empty text, which
// ends the text as an empty fifth line does. The angle line is optional, so a map may end
// with a text that has none; only the box line is required, and its read stops the run
// past the end as ever.
// See docs/behaviour.md, "A text cut off by the map's end".
void ReadLineAfterTheBox(ConversionState& state) {
  if (InputAtEnd(state)) {
    state.lineText.clear();
    state.lastFieldTaken = false;
    return;
  }
  ReadInputLine(state, state.lineText);
}

}  // namespace

bool IsTextWithItsStringOnTheKeywordLine(const ConversionState& state) {
  if (!IsKeywordInAnyCase(state.keyword, kTextWithStringKeyword)) return false;
  const size_t quote = state.lineText.find_first_not_of(' ');
  return quote != std::string::npos && state.lineText[quote] == '"';
}

void convertEllipse(ConversionState& state) {
  Statement(178);
  ConsoleText(kEllipseKeyword);
  Statement(179);
  FileText(kEllipseKeyword);
  MoveUprightBox(state, kEllipseBox, ItemEnding::kEndLine);
}

void convertText(ConversionState& state) {
  const TransformParams& t = state.transform;
  // Selected by the other form, the keyword line holds the string: it is written as it
  // is, and there is no string line to read.
  // See docs/behaviour.md, "Text with its string on the keyword line".
  const bool stringOnKeywordLine = !IsKeywordInAnyCase(state.keyword, kTextKeyword);
  Statement(200);
  ConsoleText(kTextConsoleKeyword);
  Statement(201);
  FileLine(stringOnKeywordLine ? std::string_view(state.lineCopy) : kTextKeyword);
  if (!stringOnKeywordLine) {
    Statement(202);
    ReadInputLine(state, state.lineText);  // the text string
    Statement(203);
    FileLine(state.lineText);
  }
  Statement(204);
  ReadInputLine(state, state.lineText);  // the box
  Statement(205);
  FileText(kBoxIndent);
  Statement(206);
  DropIndent(state.lineText);
  Statement(207);
  state.x1 = StoreDouble(NextFieldValue(state));
  Statement(208);
  state.y1 = StoreDouble(NextFieldValue(state));
  Statement(209);
  state.x2 = StoreDouble(NextFieldValue(state));
  Statement(210);
  state.y2 = StoreDouble(NextFieldValue(state));
  Statement(211);
  state.w = StoreDouble((static_cast<long double>(state.x2) - state.x1) * t.scaleX);
  Statement(212);
  state.h = StoreDouble((static_cast<long double>(state.y2) - state.y1) * t.scaleY);
  Statement(213);
  state.x1 = StoreDouble(static_cast<long double>(state.x1) - t.oldX);
  Statement(214);
  state.y1 = StoreDouble(static_cast<long double>(state.y1) - t.oldY);
  Statement(215);
  state.mappedX = MappedX(t, state.x1, state.y1);
  Statement(216);
  state.mappedY = MappedY(t, state.x1, state.y1);
  Statement(217);
  PicturePair(kCoordPicture, state.mappedX, state.mappedY, ItemEnding::kStayOnLine);
  Statement(218);
  ComputedPicturePair(kCoordPicture, static_cast<long double>(state.mappedX) + state.w,
                      static_cast<long double>(state.mappedY) + state.h, ItemEnding::kEndLine);
  Statement(219);
  ReadLineAfterTheBox(state);  // the font
  // A text may have no font line (GDAL writes none for a text without a font): a line
  // that is none is then the one that follows the font line.
  // See docs/behaviour.md, "A text without its font line".
  if (IsTextFontLine(state.lineText)) {
    Statement(220);
    FileLine(state.lineText);
    Statement(221);
    ReadLineAfterTheBox(state);  // the angle line, if the object has one
  }
  // Spacing and Justify lines belong to the text: each is copied, and the line after them
  // is its fifth line. See docs/behaviour.md, "Text option lines before the angle".
  while (IsTextOptionLine(state.lineText)) {
    Statement(221);
    FileLine(state.lineText);
    ReadLineAfterTheBox(state);
  }
  Statement(222);
  // Only an empty line or an angle line belongs to the object. Any other line (the next
  // object's keyword line, say) is given back to the data loop, and the object gets the
  // angle line of an empty one.
  // See docs/behaviour.md, "A text's fifth line that is no angle line is handed back".
  if (!IsTextAngleLine(state.lineText)) {
    if (TextLength(state.lineText) != 0) HoldInputLine(state, state.lineText);
    Statement(223);
    FileText(kEmptyAngleLine);
    Statement(224);
    state.a = StoreDouble(t.angleDeg);
    CorrectTextAngle(state, kRotationAngleCorrection);
    Statement(227);
    PictureSingle(kAnglePicture, state.a, ItemEnding::kEndLine);
  } else {
    Statement(229);
    Statement(230);
    DropIndent(state.lineText);
    Statement(231);
    BeginChannelPrint(kOutputChannel);
    PrintItem(kAngleIndent, ItemEnding::kStayOnLine);
    PrintItem(DATA_KIRIDASHI(state.lineText), ItemEnding::kStayOnLine);
    EndPrint();
    Statement(232);
    state.a = StoreDouble(NextFieldValue(state) + t.angleDeg);
    CorrectTextAngle(state, kTurnedAngleCorrection);
    Statement(235);
    PictureSingle(kAnglePicture, state.a, ItemEnding::kEndLine);
  }
  Statement(236);
}

}  // namespace geoshift
