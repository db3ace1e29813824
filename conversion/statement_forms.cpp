#include "conversion/statement_forms.h"

#include "conversion/driver_state.h"
#include "conversion/field_cutter.h"
#include "print/picture_print.h"
#include "print/print_statements.h"
#include "text/number_parse.h"

namespace geoshift {

void ConsoleLine(std::string_view text) {
  BeginConsolePrint();
  PrintItem(text, ItemEnding::kEndLine);
  EndPrint();
}

void ConsoleText(std::string_view text) {
  BeginConsolePrint();
  PrintItem(text, ItemEnding::kStayOnLine);
  EndPrint();
}

void FileLine(std::string_view text) {
  BeginChannelPrint(kOutputChannel);
  PrintItem(text, ItemEnding::kEndLine);
  EndPrint();
}

void FileText(std::string_view text) {
  BeginChannelPrint(kOutputChannel);
  PrintItem(text, ItemEnding::kStayOnLine);
  EndPrint();
}

void PictureSingle(std::string_view picture, double value, ItemEnding ending) {
  BeginPicturePrint(kOutputChannel, picture);
  PrintPictureValue(value, ending);
  EndPicturePrint();
}

void ComputedPicturePair(std::string_view picture, long double first, long double second,
                         ItemEnding lastEnding) {
  BeginPicturePrint(kOutputChannel, picture);
  PrintComputedPictureValue(first, ItemEnding::kStayOnLine);
  PrintComputedPictureValue(second, lastEnding);
  EndPicturePrint();
}

long double CoordinateValue(std::string_view field) {
  return TextToNumber(field, kDoubleNumber).value;
}

namespace {

// The room for the field that NextCoordinateValue cuts: the field lives only until it is
// converted. It is far longer than kCoordinateReadAhead, and a cut field starts at its
// first byte.
CutFieldRoom coordinateField;
static_assert(sizeof coordinateField.bytes >= kCoordinateReadAhead);

}  // namespace

long double NextCoordinateValue(TextVariable& line) {
  const std::string_view field = DATA_KIRIDASHI(line, coordinateField);
  // The field is in the room when it was cut off, or is the whole of line when it was the
  // last; the one blank and the empty field are constants.
  if (field.data() == coordinateField.bytes ||
      (field.data() == line.data() && ReadableAhead(line))) {
    return CoordinateValueReadAhead(field);
  }
  return CoordinateValue(field);
}

int32_t CountValue(std::string_view field) { return toCount(TextToNumber(field).value); }

}  // namespace geoshift
