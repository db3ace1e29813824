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

namespace {

// The room for the field that NextCoordinateValue cuts: the field lives only until it is
// converted.
CutFieldRoom coordinateField;

}  // namespace

long double NextCoordinateValue(TextVariable& line) {
  return CoordinateValue(DATA_KIRIDASHI(line, coordinateField));
}

int32_t CountValue(std::string_view field) { return toCount(TextToNumber(field).value); }

}  // namespace geoshift
