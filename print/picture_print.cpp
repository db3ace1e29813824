#include "print/picture_print.h"

#include <new>
#include <optional>
#include <string>

#include "console/console_screen.h"
#include "console/console_window.h"
#include "files/channels.h"
#include "print/picture_format.h"
#include "print/print_target.h"
#include "run/error_numbers.h"
#include "run/float_status.h"
#include "run/run_state.h"

namespace geoshift {

constexpr LocationCode kPicturePrintOutOfRange = MakeLocation(0x62, 1);
constexpr LocationCode kPicturePrintNotOpen = MakeLocation(0x62, 2);
constexpr LocationCode kPicturePrintNoMemory = MakeLocation(0x62, 3);
// The two entries of a value print differ only in FUNC: a stored value, or one computed
// for the item. INFO names the check.
constexpr uint8_t kStoredValueFunc = 0x5F;
constexpr uint8_t kComputedValueFunc = 0x60;
constexpr uint8_t kValueNoMemory = 1;
constexpr uint8_t kValueNoField = 2;  // also: the position cannot be read
constexpr uint8_t kValueWrite = 3;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The digit work area holds 19 digits; a wider field is not supported.
constexpr int kMaxFieldDigits = 17;

// The picture print statement under way. The template's copy is kept after the statement
// closes, only marked closed: the same few templates come for every point of a map, so
// the next statement finds its template already copied and parsed, and a template of one
// numeric field and nothing else (both of the map's pictures) is parsed only then.
struct PictureState {
  std::string pictureTemplate;
  bool open = false;             // a statement is under way with pictureTemplate
  std::optional<size_t> cursor;  // where the next value's field is looked for
  std::string item;              // reused for every value: one hand-over each
  bool oneField = false;         // pictureTemplate is one numeric field, which is field
  PictureField field;
};

PictureState thePicture;

PictureState& ThePicture() { return thePicture; }

bool StartsNumericField(std::string_view picture, size_t i) {
  return picture[i] == '#' || (picture[i] == '.' && i + 1 < picture.size() && picture[i + 1] == '#');
}

bool StartsTextField(char byte) { return byte == '!' || byte == '&' || byte == '\\'; }

// Copies literal text from i up to the next field or the end of the picture; a
// double-byte character is copied whole so its trail byte is never read as a field.
size_t CopyLiteral(std::string_view picture, size_t i, std::string& item) {
  while (i < picture.size() && !StartsNumericField(picture, i) && !StartsTextField(picture[i])) {
    size_t step = IsLeadByte(static_cast<uint8_t>(picture[i])) && i + 1 < picture.size() ? 2 : 1;
    item.append(picture.substr(i, step));
    i += step;
  }
  return i;
}

PictureField ParseField(std::string_view picture, size_t& i) {
  PictureField field;
  while (i < picture.size() && picture[i] == '#') ++field.intPositions, ++i;
  if (i < picture.size() && picture[i] == '.') {
    field.hasPoint = true;
    ++i;
    while (i < picture.size() && picture[i] == '#') ++field.fracDigits, ++i;
  }
  return field;
}

void HandOver(const PrintTarget& target, std::string_view item, LocationCode writeLocation) {
  if (target.console) {
    ConsoleWindow* console = CurrentConsole();
    if (console == nullptr || console->IsClosed()) return RaiseError(kNoConsole, writeLocation);
    if (int error = console->WriteText(item)) RaiseError(static_cast<uint16_t>(error), writeLocation);
    return;
  }
  const uint16_t column = AdvanceColumn(ChannelLinePosition(target.channel).column, item.data(), item.size());
  WriteToChannel(target.channel, item, writeLocation);
  ChannelLinePosition(target.channel).column = column;
}

// Whether the template is a single numeric field that the digit area can hold, with no
// literal text around it.
void AnalyseTemplate(PictureState& state) {
  state.oneField = false;
  const std::string_view picture = state.pictureTemplate;
  if (picture.empty() || !StartsNumericField(picture, 0)) return;
  size_t i = 0;
  const PictureField field = ParseField(picture, i);
  if (i != picture.size() || field.intPositions + field.fracDigits > kMaxFieldDigits) return;
  state.oneField = true;
  state.field = field;
}

// A value through a one-field template from its start: the field text and the ending are
// formed in place and handed over at once, as the general way below would form them.
void PrintWholeField(PictureState& state, const PrintTarget& target, double value,
                     ItemEnding ending, uint8_t func) {
  char item[kMaxPictureFieldChars + kLineEnd.size()];
  size_t length = PictureFieldChars(value, state.field, item);
  if (ending == ItemEnding::kEndLine) {
    kLineEnd.copy(item + length, kLineEnd.size());
    length += kLineEnd.size();
  }
  const std::string_view bytes(item, length);
  if (target.console) {
    HandOver(target, bytes, MakeLocation(func, kValueWrite));
  } else {
    // A field text holds no tab and no line end of its own: the column moves on by its
    // length, or back to 0 after the closing CR LF.
    LinePosition& position = ChannelLinePosition(target.channel);
    const uint16_t column = ending == ItemEnding::kEndLine
                                ? uint16_t{0}
                                : static_cast<uint16_t>(position.column + length);
    WriteToChannel(target.channel, bytes, MakeLocation(func, kValueWrite));
    position.column = column;
  }
  state.cursor.reset();  // the field was the whole template
}

void PrintValue(double value, ItemEnding ending, uint8_t func) {
  PictureState& state = ThePicture();
  const PrintTarget target = ThePrintTarget();
  const LocationCode fieldLocation = MakeLocation(func, kValueNoField);
  if (!target.console && !IsChannelOpen(target.channel)) return RaiseError(kChannelNotOpen, fieldLocation);
  if (state.open && state.oneField && state.cursor.value_or(0) == 0) {
    return PrintWholeField(state, target, value, ending, func);
  }
  // A closed statement has no template left.
  const std::string_view picture = state.open ? std::string_view(state.pictureTemplate) : std::string_view();
  size_t i = state.cursor.value_or(0);
  std::string& item = state.item;
  try {
    item.clear();
    i = CopyLiteral(picture, i, item);
    if (i == picture.size()) return RaiseError(kInvalidArgument, fieldLocation);
    if (StartsTextField(picture[i])) return RaiseError(kTypeMismatch, fieldLocation);
    PictureField field = ParseField(picture, i);
    if (field.intPositions + field.fracDigits > kMaxFieldDigits) return RaiseError(kInvalidArgument, fieldLocation);
    item.append(PictureFieldText(value, field));
    i = CopyLiteral(picture, i, item);
    if (ending == ItemEnding::kEndLine) item.append(kLineEnd);
  } catch (const std::bad_alloc&) {
    return RaiseError(kOutOfMemory, MakeLocation(func, kValueNoMemory));
  }
  HandOver(target, item, MakeLocation(func, kValueWrite));
  if (i == picture.size()) {
    state.cursor.reset();
  } else {
    state.cursor = i;
  }
}

}  // namespace

void BeginPicturePrint(uint16_t channel, std::string_view pictureTemplate) {
  if (!IsValidChannelNumber(channel)) return RaiseError(kChannelOutOfRange, kPicturePrintOutOfRange);
  if (!IsChannelOpen(channel)) return RaiseError(kChannelNotOpen, kPicturePrintNotOpen);
  PictureState& state = ThePicture();
  state.open = false;
  if (state.pictureTemplate != pictureTemplate) {
    try {
      state.pictureTemplate.assign(pictureTemplate);
    } catch (const std::bad_alloc&) {
      state.pictureTemplate.clear();
      AnalyseTemplate(state);
      return RaiseError(kOutOfMemory, kPicturePrintNoMemory);
    }
    AnalyseTemplate(state);
  }
  state.open = true;
  ThePrintTarget() = PrintTarget{false, channel};
  state.cursor = 0;
}

void PrintPictureValue(double value, ItemEnding ending) { PrintValue(value, ending, kStoredValueFunc); }

// Rounded to double as a store is: a value beyond the double range is an overflow (error 6)
// rather than an "inf" in the map.
void PrintComputedPictureValue(long double value, ItemEnding ending) {
  const double rounded = StoreDouble(value);
  PrintValue(rounded, ending, kComputedValueFunc);
}

void EndPicturePrint() {
  PictureState& state = ThePicture();
  state.open = false;
  state.cursor.reset();
}

}  // namespace geoshift
