#include "conversion/statement_forms.h"

#include <algorithm>

#include "conversion/driver_state.h"
#include "conversion/field_cutter.h"
#include "core/error_numbers.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "files/channels.h"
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
  if (TryPrintLine(kOutputChannel, text)) [[likely]]
    return;
  BeginChannelPrint(kOutputChannel);
  PrintItem(text, ItemEnding::kEndLine);
  EndPrint();
}

void FileText(std::string_view text) {
  BeginChannelPrint(kOutputChannel);
  PrintItem(text, ItemEnding::kStayOnLine);
  EndPrint();
}

[[gnu::flatten]] void CoordinatePicturePair(double first, double second, ItemEnding lastEnding) {
  if (keepWrittenExtent) writtenExtent.Take(first, second);
  PrintPicturePair(kOutputChannel, kCoordPicture, first, second, lastEnding);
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
  // After the print, which raises error 6 for a value that does not round to a double.
  if (IsCoordinatePicture(picture) && keepWrittenExtent)
    writtenExtent.Take(static_cast<double>(first), static_cast<double>(second));
}

namespace {

// The room for the field that NextFieldValue cuts: the field lives only until it is
// converted.
CutFieldRoom coordinateField;

// Where a field that is not one number, and a field that is missing, are raised.
constexpr LocationCode kFieldNotANumber = MakeLocation(0xE7, 1);
constexpr LocationCode kFieldMissing = MakeLocation(0xE7, 2);

// Whether the cutter returned the last field of its text: a field it cut off ends with
// its blank.
bool IsLastField(std::string_view field) { return field.empty() || field.back() != ' '; }

// Error 13 unless the field holds one number.
void RequireOneNumber(bool holds) {
  if (!holds) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldNotANumber);
}

// The number value of a coordinate or angle field; error 13 unless it holds one number.
long double OneNumberValue(std::string_view field) {
  const OneNumber number = TextToOneNumber(field);
  RequireOneNumber(number.holds);
  return number.value;
}

}  // namespace

bool TryPlainCount(std::string_view field, int32_t& count) {
  constexpr size_t kMostDigits = 9;
  size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  const size_t first = at;
  int32_t value = 0;
  while (at < field.size() && field[at] >= '0' && field[at] <= '9' && at - first < kMostDigits) {
    value = value * 10 + (field[at] - '0');
    ++at;
  }
  if (at == first) return false;
  while (at < field.size() && field[at] == ' ') ++at;
  if (at != field.size()) return false;
  count = value;
  return true;
}

int32_t CountValue(std::string_view field) {
  int32_t count;
  if (TryPlainCount(field, count)) [[likely]]
    return count;
  // Converted before it is judged, so that a number out of range is error 6 as ever.
  const long double value = TextToNumber(field).value;
  RequireOneNumber(HoldsOneNumber(field));
  return toCount(value);
}

long double NextFieldValue(ConversionState& state) {
  if (state.lastFieldTaken) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldMissing);
  const std::string_view field = DATA_KIRIDASHI(state.lineText, coordinateField);
  state.lastFieldTaken = IsLastField(field);
  return OneNumberValue(field);
}

long double RestFieldValue(ConversionState& state) {
  if (state.lastFieldTaken) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldMissing);
  // What the cutter left may hold more fields ("2 3" of a point line of three).
  return OneNumberValue(state.lineText);
}

namespace {

// The checks of a point line's fast path on its text: the cut in one step and both fields
// read by the one-number read's fast path. The cut's scan is given back for its starts.
[[gnu::always_inline]] inline bool PlainPointLine(std::string_view text, LeadingField& cut,
                                                  double& first, double& second) {
  cut = ScanLeadingField(text);
  return CutsInOneStep(cut) && TryPlainCoordinate(cut.FieldOf(text), first) &&
         TryPlainCoordinate(text.substr(cut.fieldEnd), second);
}

}  // namespace
void ReadCornerNumbers(ConversionState& state, const CornerNumberStatements& n) {
  Statement(n.x1);
  state.x1 = StoreDouble(NextFieldValue(state));
  Statement(n.y1);
  state.y1 = StoreDouble(NextFieldValue(state));
  Statement(n.x2);
  state.x2 = StoreDouble(NextFieldValue(state));
  Statement(n.y2);
  state.y2 = StoreDouble(NextFieldValue(state));
  TakeReadPair(state.x1, state.y1);
  TakeReadPair(state.x2, state.y2);
}

void NoteKeywordCut(ConversionState& state) { state.lastFieldTaken = IsLastField(state.keyword); }

void SkipNextField(ConversionState& state) {
  if (state.lastFieldTaken) [[unlikely]]
    RaiseError(kTypeMismatch, kFieldMissing);
  state.lastFieldTaken = IsLastField(DATA_KIRIDASHI(state.lineText, coordinateField));
}

std::string_view CutOffPart(const ConversionState& state) {
  const std::string_view line = state.lineCopy;
  return line.substr(0, line.size() - std::min(line.size(), state.lineText.size()));
}

bool TryPointLineValues(ConversionState& state, long double& x, long double& y) {
  WindowLine line;
  if (!PeekInputLine(state, line)) return false;
  LeadingField cut;
  double first;
  double second;
  if (!PlainPointLine(line.text, cut, first, second)) return false;
  TakePeekedLine(kInputChannel, line);
  state.lastFieldTaken = false;  // as the read into lineText leaves it
  StatementStarts(cut.StatementStarts());
  x = first;
  y = second;
  return true;
}

bool TryPlainPointLineValues(ConversionState& state, long double& x, long double& y) {
  if (state.lineHeld) return false;
  ReadInputLine(state, state.lineText);
  LeadingField cut;
  double first;
  double second;
  if (!PlainPointLine(state.lineText, cut, first, second)) return false;
  StatementStarts(cut.StatementStarts());
  x = first;
  y = second;
  return true;
}

}  // namespace geoshift
