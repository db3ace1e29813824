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

long double CoordinateValue(std::string_view field) {
  return TextToNumber(field, kDoubleNumber).value;
}

namespace {

// The room for the field that NextCoordinateValue cuts: the field lives only until it is
// converted. It is far longer than kCoordinateReadAhead, and a cut field starts at its
// first byte.
CutFieldRoom coordinateField;
static_assert(sizeof coordinateField.bytes >= kCoordinateReadAhead);

// The value of a field NextCoordinateValue cut off line. The field is in the room when it
// was cut off, or is the whole of line when it was the last; the one blank and the empty
// field are constants.
long double CutFieldValue(std::string_view field, const TextVariable& line) {
  if (field.data() == coordinateField.bytes ||
      (field.data() == line.data() && ReadableAhead(line))) {
    return CoordinateValueReadAhead(field);
  }
  return CoordinateValue(field);
}

// Where a field that is not one number, and a field that is missing, are raised.
constexpr LocationCode kFieldNotANumber = MakeLocation(0xE7, 1);
constexpr LocationCode kFieldMissing = MakeLocation(0xE7, 2);

// Whether the cutter returned the last field of its text: a field it cut off ends with
// its blank.
bool IsLastField(std::string_view field) { return field.empty() || field.back() != ' '; }

}  // namespace

long double NextCoordinateValue(TextVariable& line) {
  return CutFieldValue(DATA_KIRIDASHI(line, coordinateField), line);
}

void RequireOneNumber(std::string_view field) {
  if (!HoldsOneNumber(field)) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldNotANumber);
}

int32_t CountValue(std::string_view field) {
  const long double value = TextToNumber(field).value;
  RequireOneNumber(field);
  return toCount(value);
}

long double NextFieldValue(ConversionState& state) {
  if (state.lastFieldTaken) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldMissing);
  const std::string_view field = DATA_KIRIDASHI(state.lineText, coordinateField);
  state.lastFieldTaken = IsLastField(field);
  // Converted before it is judged, so that a number out of range is error 6 as ever.
  const long double value = CutFieldValue(field, state.lineText);
  RequireOneNumber(field);
  return value;
}

long double RestFieldValue(ConversionState& state) {
  if (state.lastFieldTaken) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldMissing);
  const long double value = CoordinateValue(state.lineText);
  RequireOneNumber(state.lineText);
  return value;
}

}  // namespace geoshift
