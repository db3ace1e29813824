#include "conversion/statement_forms.h"

#include "conversion/driver_state.h"
#include "conversion/field_cutter.h"
#include "core/error_numbers.h"
#include "core/run_state.h"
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

// Where a field that is not one number, and a field that is missing, are raised.
constexpr LocationCode kFieldNotANumber = MakeLocation(0xE7, 1);
constexpr LocationCode kFieldMissing = MakeLocation(0xE7, 2);

// Whether the cutter returned the last field of its text: a field it cut off ends with
// its blank.
bool IsLastField(std::string_view field) { return field.empty() || field.back() != ' '; }

// The number value of a field that must hold one number: error 13 when it holds anything
// else. Converted before it is judged, so that a number out of range is error 6 as ever.
long double OneNumberValue(std::string_view field, NumberTypeMask request) {
  bool holdsOneNumber = false;
  const long double value = TextToNumber(field, request, &holdsOneNumber).value;
  if (!holdsOneNumber) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldNotANumber);
  return value;
}

}  // namespace

long double NextCoordinateValue(TextVariable& line) {
  return CoordinateValue(DATA_KIRIDASHI(line, coordinateField));
}

void RequireOneNumber(std::string_view field) {
  if (!HoldsOneNumber(field)) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldNotANumber);
}

int32_t CountValue(std::string_view field) {
  return toCount(OneNumberValue(field, kAnyNumberType));
}

long double NextFieldValue(ConversionState& state) {
  if (state.lastFieldTaken) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldMissing);
  const std::string_view field = DATA_KIRIDASHI(state.lineText, coordinateField);
  state.lastFieldTaken = IsLastField(field);
  return OneNumberValue(field, kDoubleNumber);
}

long double RestFieldValue(ConversionState& state) {
  if (state.lastFieldTaken) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldMissing);
  return OneNumberValue(state.lineText, kDoubleNumber);
}

}  // namespace geoshift
