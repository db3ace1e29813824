#include "print/picture_print.h"

#include <cstring>
#include <new>
#include <string>

#include "console/console_screen.h"
#include "console/console_window.h"
#include "core/error_numbers.h"
#include "core/float_status.h"
#include "core/run_state.h"
#include "files/channels.h"
#include "numeric/picture_format.h"
#include "print/print_target.h"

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
// the next statement finds its template already copied.
struct PictureState {
  std::string pictureTemplate;
  bool open = false;  // a statement is under way with pictureTemplate
  // Where the next value's field is looked for. Unset and the template's start are the
  // same place (a value that finds the cursor unset starts at the start), so both are 0.
  size_t cursor = 0;
  std::string item;  // reused for every value: one hand-over each
  // Whether pictureTemplate is the coordinate picture, for the point line's fast path.
  bool holdsCoordinatePicture = false;
};

PictureState thePicture;

PictureState& ThePicture() { return thePicture; }

bool StartsNumericField(std::string_view picture, size_t i) {
  return picture[i] == '#' ||
         (picture[i] == '.' && i + 1 < picture.size() && picture[i + 1] == '#');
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
    if (int error = console->WriteText(item))
      RaiseError(static_cast<uint16_t>(error), writeLocation);
    return;
  }
  LinePosition after = ChannelLinePosition(target.channel);
  AdvanceLine(after, item.data(), item.size());
  WriteToChannel(target.channel, item, writeLocation);
  ChannelLinePosition(target.channel) = after;
}

// The last byte on the line the item continues: its own last byte, or the destination's
// (a console keeps no record of it, and its picture prints start no line after another).
char ByteBeforeField(const PrintTarget& target, const std::string& item) {
  if (!item.empty()) return item.back();
  return target.console ? char{0} : ChannelLinePosition(target.channel).lastByte;
}

// Whether two byte strings are the same; a template is compared with the last one at every
// statement, so the few bytes of a picture are compared as two words, which may overlap.
inline bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() < 8 || a.size() > 16) return a == b;
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&a1, a.data() + a.size() - 8, 8);
  std::memcpy(&b1, b.data() + b.size() - 8, 8);
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Copies a template that differs from the last one; false after raising that there is no
// memory for it.
bool TakeTemplate(PictureState& state, std::string_view pictureTemplate) {
  try {
    state.pictureTemplate.assign(pictureTemplate);
  } catch (const std::bad_alloc&) {
    state.pictureTemplate.clear();
    state.holdsCoordinatePicture = false;
    RaiseError(kOutOfMemory, kPicturePrintNoMemory);
    return false;
  }
  state.holdsCoordinatePicture = state.pictureTemplate == kCoordPicture;
  return true;
}

// Any template: literal text, the field at the cursor, literal text up to the next field,
// gathered into the item and handed over.
void PrintThroughTemplate(PictureState& state, const PrintTarget& target, double value,
                          ItemEnding ending, uint8_t func) {
  const LocationCode fieldLocation = MakeLocation(func, kValueNoField);
  // A closed statement has no template left.
  const std::string_view picture =
      state.open ? std::string_view(state.pictureTemplate) : std::string_view();
  size_t i = state.cursor;
  std::string& item = state.item;
  try {
    item.clear();
    i = CopyLiteral(picture, i, item);
    if (i == picture.size()) return RaiseError(kInvalidArgument, fieldLocation);
    if (StartsTextField(picture[i])) return RaiseError(kTypeMismatch, fieldLocation);
    PictureField field = ParseField(picture, i);
    if (field.intPositions + field.fracDigits > kMaxFieldDigits)
      return RaiseError(kInvalidArgument, fieldLocation);
    const std::string text = PictureFieldText(value, field);
    // See docs/behaviour.md, "Fields never run together".
    if (FieldNeedsSeparator(ByteBeforeField(target, item), text[0])) item += ' ';
    item.append(text);
    i = CopyLiteral(picture, i, item);
    if (ending == ItemEnding::kEndLine) item.append(kLineEnd);
  } catch (const std::bad_alloc&) {
    return RaiseError(kOutOfMemory, MakeLocation(func, kValueNoMemory));
  }
  HandOver(target, item, MakeLocation(func, kValueWrite));
  state.cursor = i == picture.size() ? 0 : i;
}

void PrintValue(double value, ItemEnding ending, uint8_t func) {
  PictureState& state = ThePicture();
  const PrintTarget target = ThePrintTarget();
  if (!target.console && !IsChannelOpen(target.channel)) {
    return RaiseError(kChannelNotOpen, MakeLocation(func, kValueNoField));
  }
  PrintThroughTemplate(state, target, value, ending, func);
}

}  // namespace

void BeginPicturePrint(uint16_t channel, std::string_view pictureTemplate) {
  if (!IsValidChannelNumber(channel))
    return RaiseError(kChannelOutOfRange, kPicturePrintOutOfRange);
  if (!IsChannelOpen(channel)) return RaiseError(kChannelNotOpen, kPicturePrintNotOpen);
  PictureState& state = ThePicture();
  state.open = false;
  if (!SameBytes(state.pictureTemplate, pictureTemplate) && !TakeTemplate(state, pictureTemplate))
    return;
  state.open = true;
  ThePrintTarget() = PrintTarget{false, channel};
  state.cursor = 0;
}

void PrintPictureValue(double value, ItemEnding ending) {
  PrintValue(value, ending, kStoredValueFunc);
}

namespace {

// A field text holds no tab and no line end of its own: the column moves on by its
// length, or back to 0 after the closing CR LF.
uint16_t ColumnAfterLine(uint16_t column, size_t length, ItemEnding ending) {
  return ending == ItemEnding::kEndLine ? uint16_t{0} : static_cast<uint16_t>(column + length);
}

// The longest point line the fast path forms: a blank before each text, both texts (with
// the byte past them that TryCoordinatePairChars may write) and CR LF.
constexpr size_t kPointLineRoom = 2 + kCoordinatePairRoom + kLineEnd.size();
static_assert(kPointLineRoom <= kQuickOutputRoom);

}  // namespace

// The point line of nearly every map point: the coordinate picture, held from the statement
// before, on a channel whose buffer has room for the line before it is due to be written
// out (QuickOutputRoom), and two values that its fast path takes (TryCoordinatePairChars).
// Then the statement steps come to this: BeginPicturePrint's checks pass and its template
// is already held, so it only opens the statement on the channel; both values find the
// channel open and the template's one field at the cursor, and each field text is the
// fixed one; both hand-overs write nothing out and cannot fail, so they come to one, the
// location noted being the second's, which is the first's; EndPicturePrint closes the
// statement, with its cursor at the start and the target the channel. The first item
// leaves the line open, so the column moves on by both items, or is 0 after the closing
// CR LF. False, with nothing done, for anything else.
bool TryPrintPointLine(uint16_t channel, std::string_view pictureTemplate, double first,
                       double second, ItemEnding lastEnding) {
  PictureState& state = ThePicture();
  if (!state.holdsCoordinatePicture || !SameBytes(pictureTemplate, kCoordPicture)) [[unlikely]]
    return false;
  const OutputRoom room = QuickOutputRoom(channel, kPointLineRoom);
  if (room.bytes == nullptr) [[unlikely]]
    return false;
  char* const line = room.bytes;
  if (!TryCoordinatePairChars(first, second, line)) [[unlikely]]
    return false;
  state.open = false;
  state.cursor = 0;
  ThePrintTarget() = PrintTarget{false, channel};
  LinePosition& position = *room.linePosition;
  size_t length = 2 * kCoordinateFieldChars;
  // A text that fills its field (-100 and below, 1000 and above) is kept apart from what
  // stands before it: a blank moves it on. See docs/behaviour.md, "Fields never run
  // together".
  if (FieldNeedsSeparator(line[kCoordinateFieldChars - 1], line[kCoordinateFieldChars]))
      [[unlikely]] {
    std::memmove(line + kCoordinateFieldChars + 1, line + kCoordinateFieldChars,
                 kCoordinateFieldChars);
    line[kCoordinateFieldChars] = ' ';
    ++length;
  }
  if (FieldNeedsSeparator(position.lastByte, line[0])) [[unlikely]] {
    std::memmove(line + 1, line, length);
    line[0] = ' ';
    ++length;
  }
  const char lastByte = line[length - 1];
  if (lastEnding == ItemEnding::kEndLine) {
    line[length] = kLineEnd[0];
    line[length + 1] = kLineEnd[1];
    length += kLineEnd.size();
  }
  CommitOutputRoom(room, length, MakeLocation(kStoredValueFunc, kValueWrite));
  position.column = ColumnAfterLine(position.column, length, lastEnding);
  position.lastByte = lastEnding == ItemEnding::kEndLine ? char{0} : lastByte;
  return true;
}

namespace {

// The general way of PrintPicturePair: the statement's steps.
[[gnu::noinline]] void PrintPicturePairStepByStep(uint16_t channel,
                                                  std::string_view pictureTemplate, double first,
                                                  double second, ItemEnding lastEnding) {
  BeginPicturePrint(channel, pictureTemplate);
  PrintPictureValue(first, ItemEnding::kStayOnLine);
  PrintPictureValue(second, lastEnding);
  EndPicturePrint();
}

}  // namespace

// Flattened, so that the fast path is taken in line; the steps stay out of line.
[[gnu::flatten]] void PrintPicturePair(uint16_t channel, std::string_view pictureTemplate,
                                       double first, double second, ItemEnding lastEnding) {
  if (TryPrintPointLine(channel, pictureTemplate, first, second, lastEnding)) [[likely]]
    return;
  PrintPicturePairStepByStep(channel, pictureTemplate, first, second, lastEnding);
}

// Rounded to double as a store is: a value beyond the double range is an overflow (error 6)
// rather than an "inf" in the map.
// See docs/behaviour.md, "No infinity is printed".
void PrintComputedPictureValue(long double value, ItemEnding ending) {
  const double rounded = StoreDouble(value);
  PrintValue(rounded, ending, kComputedValueFunc);
}

void EndPicturePrint() {
  PictureState& state = ThePicture();
  state.open = false;
  state.cursor = 0;
}

}  // namespace geoshift
