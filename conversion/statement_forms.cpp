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

// The coordinate scanner's reading of a field cut off line: true, with the value, when it
// takes the field, which is then a plain number up to the field's blank or its end; false
// for any other text, which the general steps then read. The field is in the room when it
// was cut off, or is the whole of line when it was the last; the one blank and the empty
// field are constants.
bool TryScannedField(std::string_view field, const TextVariable& line, double& value) {
  const char* const begin = field.data();
  const char* const end = begin + field.size();
  if (begin == coordinateField.bytes || (begin == line.data() && ReadableAhead(line))) {
    return ScanCoordinateDoubleAhead(begin, end, value);
  }
  return ScanCoordinateDouble(begin, end, value);
}

// The value of a field cut off line.
long double CutFieldValue(std::string_view field, const TextVariable& line) {
  double scanned;
  if (TryScannedField(field, line, scanned)) [[likely]]
    return scanned;
  return TextToNumberInGeneral(field, kDoubleNumber).value;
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
  // A cut field holds no blank but its last byte (the cutter drops the blanks before it),
  // so a field the scanner takes, a number up to its blank or end, holds one number.
  double scanned;
  if (TryScannedField(field, state.lineText, scanned)) [[likely]]
    return scanned;
  // Converted before it is judged, so that a number out of range is error 6 as ever.
  const long double value = TextToNumberInGeneral(field, kDoubleNumber).value;
  RequireOneNumber(field);
  return value;
}

long double RestFieldValue(ConversionState& state) {
  if (state.lastFieldTaken) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldMissing);
  const TextVariable& rest = state.lineText;
  // What the scanner takes is a number up to the first blank or the end: only blanks may
  // follow it (a point line of three fields leaves "2 3").
  double scanned;
  const bool taken =
      ReadableAhead(rest)
          ? ScanCoordinateDoubleAhead(rest.data(), rest.data() + rest.size(), scanned)
          : ScanCoordinateDouble(rest.data(), rest.data() + rest.size(), scanned);
  if (taken) [[likely]] {
    const size_t blank = rest.find(' ');
    if (blank != std::string::npos && rest.find_first_not_of(' ', blank) != std::string::npos) {
      RaiseError(kTypeMismatch, kFieldNotANumber);
    }
    return scanned;
  }
  const long double value = TextToNumberInGeneral(rest, kDoubleNumber).value;
  RequireOneNumber(rest);
  return value;
}

}  // namespace geoshift
