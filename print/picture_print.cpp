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
#include "numeric/coordinate_chars.h"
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
// the next statement finds its template already copied and parsed, and a template of one
// numeric field and nothing else (both of the map's pictures) is parsed only then.
struct PictureState {
  std::string pictureTemplate;
  bool open = false;  // a statement is under way with pictureTemplate
  // Where the next value's field is looked for. Unset and the template's start are the
  // same place (a value that finds the cursor unset starts at the start), so both are 0.
  size_t cursor = 0;
  std::string item;       // reused for every value: one hand-over each
  bool oneField = false;  // pictureTemplate is one numeric field, which is field
  PictureField field;
  FieldCharsFunction fieldChars = nullptr;  // when oneField: field's text the quicker way, if any
  FieldPairCharsFunction pairChars = nullptr;  // the same for two values, set with fieldChars
  bool coordinateField = false;  // field is the coordinate picture's: its pair formed in line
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
  const uint16_t column =
      AdvanceColumn(ChannelLinePosition(target.channel).column, item.data(), item.size());
  WriteToChannel(target.channel, item, writeLocation);
  ChannelLinePosition(target.channel).column = column;
}

// Whether two byte strings are the same; a template is compared with the last one at every
// statement, so the few bytes of a picture are compared as two words, which may overlap.
[[gnu::always_inline]] inline bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() < 8 || a.size() > 16) return a == b;
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&a1, a.data() + a.size() - 8, 8);
  std::memcpy(&b1, b.data() + b.size() - 8, 8);
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether the template is a single numeric field that the digit area can hold, with no
// literal text around it.
void AnalyseTemplate(PictureState& state) {
  state.oneField = false;
  state.fieldChars = nullptr;
  state.pairChars = nullptr;
  state.coordinateField = false;
  const std::string_view picture = state.pictureTemplate;
  if (picture.empty() || !StartsNumericField(picture, 0)) return;
  size_t i = 0;
  const PictureField field = ParseField(picture, i);
  if (i != picture.size() || field.intPositions + field.fracDigits > kMaxFieldDigits) return;
  state.oneField = true;
  state.field = field;
  state.fieldChars = FieldCharsFor(field);
  state.pairChars = FieldPairCharsFor(field);
  state.coordinateField = state.pairChars == FieldPairCharsFor(kCoordField);
}

// Copies and parses a template that differs from the last one; false after raising that
// there is no memory for it.
[[gnu::noinline]] bool TakeTemplate(PictureState& state, std::string_view pictureTemplate) {
  try {
    state.pictureTemplate.assign(pictureTemplate);
  } catch (const std::bad_alloc&) {
    state.pictureTemplate.clear();
    AnalyseTemplate(state);
    RaiseError(kOutOfMemory, kPicturePrintNoMemory);
    return false;
  }
  AnalyseTemplate(state);
  return true;
}

// The longest item of a one-field template: the field text and CR LF.
constexpr size_t kMaxWholeFieldItem = kMaxPictureFieldChars + kLineEnd.size();

// A field text holds no tab and no line end of its own: the column moves on by its
// length, or back to 0 after the closing CR LF.
uint16_t ColumnAfterField(uint16_t column, size_t length, ItemEnding ending) {
  return ending == ItemEnding::kEndLine ? uint16_t{0} : static_cast<uint16_t>(column + length);
}

// The field text and its ending at item, which has room for kMaxWholeFieldItem bytes.
[[gnu::always_inline]] inline size_t FormWholeFieldItem(const PictureState& state, double value,
                                                        ItemEnding ending, char* item) {
  size_t length = state.fieldChars != nullptr ? state.fieldChars(value, item)
                                              : PictureFieldChars(value, state.field, item);
  if (ending == ItemEnding::kEndLine) {
    item[length] = kLineEnd[0];
    item[length + 1] = kLineEnd[1];
    length += kLineEnd.size();
  }
  return length;
}

// A value through a one-field template from its start to the console: the field text and
// the ending formed as the general way below would form them, and handed over at once.
[[gnu::noinline]] void PrintWholeFieldToConsole(const PictureState& state,
                                                const PrintTarget& target, double value,
                                                ItemEnding ending, LocationCode writeLocation) {
  char item[kMaxWholeFieldItem];
  const size_t length = FormWholeFieldItem(state, value, ending, item);
  HandOver(target, std::string_view(item, length), writeLocation);
}

// A channel that refused the hand-over, raised while an error was already handled: as
// after a refused WriteToChannel, the column moves on by the item all the same.
[[gnu::noinline]] void MoveColumnPastRefusedField(const PictureState& state, uint16_t channel,
                                                  double value, ItemEnding ending) {
  char item[kMaxWholeFieldItem];
  const size_t length = FormWholeFieldItem(state, value, ending, item);
  LinePosition& position = ChannelLinePosition(channel);
  position.column = ColumnAfterField(position.column, length, ending);
}

// The same to a channel, the item formed straight into the channel's output buffer: the
// print of every coordinate of a map.
void PrintWholeFieldToChannel(const PictureState& state, uint16_t channel, double value,
                              ItemEnding ending, LocationCode writeLocation) {
  const ChannelOutputRoom room = ReserveChannelOutput(channel, kMaxWholeFieldItem, writeLocation);
  if (room.bytes == nullptr) return MoveColumnPastRefusedField(state, channel, value, ending);
  const size_t length = FormWholeFieldItem(state, value, ending, room.bytes);
  const uint16_t column = ColumnAfterField(room.linePosition->column, length, ending);
  CommitChannelOutput(room, length, writeLocation);
  room.linePosition->column = column;
}

// Any template: literal text, the field at the cursor, literal text up to the next field,
// gathered into the item and handed over.
[[gnu::noinline]] void PrintThroughTemplate(PictureState& state, const PrintTarget& target,
                                            double value, ItemEnding ending, uint8_t func) {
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
    item.append(PictureFieldText(value, field));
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
  if (state.open && state.oneField && state.cursor == 0) {
    // The field is the whole template: the cursor stays at the start.
    const LocationCode writeLocation = MakeLocation(func, kValueWrite);
    if (target.console)
      return PrintWholeFieldToConsole(state, target, value, ending, writeLocation);
    return PrintWholeFieldToChannel(state, target.channel, value, ending, writeLocation);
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

// Two stored values through a one-field template from its start to an open channel, as
// two PrintPictureValue: both items formed in place one after the other, then handed over
// one by one, each with its own flushes and failures. The second value's checks are the
// first's, which nothing in between can change. The field has a quicker way to its text.
void PrintWholeFieldPairToChannel(const PictureState& state, uint16_t channel, double first,
                                  double second, ItemEnding lastEnding) {
  static_assert(2 * kMaxWholeFieldItem <= kQuickOutputRoom);
  const LocationCode writeLocation = MakeLocation(kStoredValueFunc, kValueWrite);
  ChannelOutputRoom room = ReserveChannelOutput(channel, 2 * kMaxWholeFieldItem, writeLocation);
  if (room.bytes == nullptr) {
    MoveColumnPastRefusedField(state, channel, first, ItemEnding::kStayOnLine);
    return PrintValue(second, lastEnding, kStoredValueFunc);
  }
  const size_t firstLength = state.fieldChars(first, room.bytes);  // ends StayOnLine: nothing
  char* const secondItem = room.bytes + firstLength;
  size_t secondLength = state.fieldChars(second, secondItem);
  if (lastEnding == ItemEnding::kEndLine) {
    secondItem[secondLength] = kLineEnd[0];
    secondItem[secondLength + 1] = kLineEnd[1];
    secondLength += kLineEnd.size();
  }
  const uint16_t firstColumn =
      ColumnAfterField(room.linePosition->column, firstLength, ItemEnding::kStayOnLine);
  CommitChannelOutput(room, firstLength, writeLocation, secondLength);
  room.linePosition->column = firstColumn;
  const uint16_t secondColumn = ColumnAfterField(firstColumn, secondLength, lastEnding);
  room.flushed = false;  // the reservation wrote out for the first item only
  CommitChannelOutput(room, secondLength, writeLocation);
  room.linePosition->column = secondColumn;
}

// The general case of PrintPicturePair. Its quicker case is an open channel and the
// one-field template of the statement before, a field with a quicker way to its text:
// BeginPicturePrint's checks pass and its template is already held, so what it does comes
// to opening the statement on the channel; both values then find the channel open and the
// template's one field at the cursor, and EndPicturePrint closes the statement. Anything
// else goes statement step by statement step.
[[gnu::noinline]] void PrintPicturePairStepByStep(uint16_t channel,
                                                  std::string_view pictureTemplate, double first,
                                                  double second, ItemEnding lastEnding) {
  PictureState& state = ThePicture();
  if (!IsChannelOpen(channel) || state.fieldChars == nullptr ||
      !SameBytes(state.pictureTemplate, pictureTemplate)) [[unlikely]] {
    BeginPicturePrint(channel, pictureTemplate);
    PrintPictureValue(first, ItemEnding::kStayOnLine);
    PrintPictureValue(second, lastEnding);
    return EndPicturePrint();
  }
  state.open = true;
  ThePrintTarget() = PrintTarget{false, channel};
  state.cursor = 0;
  PrintWholeFieldPairToChannel(state, channel, first, second, lastEnding);
  EndPicturePrint();
}

// The point line of nearly every map point: the quick case above on a channel whose buffer
// has room for both items before it is due to be written out (QuickChannelOutput). The
// reservation and both commits then write nothing out and cannot fail, so the two
// hand-overs come to one: both texts formed at the buffer's tail and taken in together, the
// location noted being the second's, which is the first's. The statement opens and closes
// with nothing in between that could see it open, so it leaves what EndPicturePrint leaves:
// closed, its cursor at the start, the target the channel. The first item leaves the line
// open, so the column moves on by both items, or is 0 after the closing CR LF.
[[gnu::always_inline]] inline void PrintPicturePairQuickly(PictureState& state,
                                                           channel_detail::OutputSide& output,
                                                           uint16_t channel, double first,
                                                           double second, ItemEnding lastEnding) {
  state.open = false;
  state.cursor = 0;
  ThePrintTarget() = PrintTarget{false, channel};
  static_assert(2 * kMaxWholeFieldItem >= 2 * kMaxPictureFieldChars);
  char* const items = output.pending.Tail();
  // The coordinate picture's pair is what its pairChars forms, formed here in line.
  size_t length = state.coordinateField ? CoordinatePairCharsInline(first, second, items)
                                        : state.pairChars(first, second, items);
  // CR LF is put after the texts whatever the ending, in the room, and taken in only when
  // the line ends: the bytes past what is taken in are not the file's.
  items[length] = kLineEnd[0];
  items[length + 1] = kLineEnd[1];
  length += lastEnding == ItemEnding::kEndLine ? kLineEnd.size() : 0;
  CommitQuickOutput(output, length, MakeLocation(kStoredValueFunc, kValueWrite));
  LinePosition& position = *output.linePosition;
  position.column = ColumnAfterField(position.column, length, lastEnding);
}

// Whether the template is the held one, for a template of 8 to 16 bytes (both of the map's
// pictures): any other goes step by step, which compares it in full. Kept to two words, so
// that the choice of way sets up no frame.
[[gnu::always_inline]] inline bool HeldTemplateOfTwoWords(const PictureState& state,
                                                          std::string_view pictureTemplate) {
  const size_t size = pictureTemplate.size();
  return size >= 8 && size <= 16 && SameBytes(state.pictureTemplate, pictureTemplate);
}

}  // namespace

// The general way is out of line, reached by a tail call, so that the quick way alone sets
// up a frame.
void PrintPicturePair(uint16_t channel, std::string_view pictureTemplate, double first,
                      double second, ItemEnding lastEnding) {
  PictureState& state = ThePicture();
  channel_detail::OutputSide* const output = QuickChannelOutput(channel, 2 * kMaxWholeFieldItem);
  if (output == nullptr || state.pairChars == nullptr ||
      !HeldTemplateOfTwoWords(state, pictureTemplate)) [[unlikely]] {
    return PrintPicturePairStepByStep(channel, pictureTemplate, first, second, lastEnding);
  }
  PrintPicturePairQuickly(state, *output, channel, first, second, lastEnding);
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
