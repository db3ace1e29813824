#include "drawing/map_shapes.h"

#include <array>
#include <cmath>
#include <cstring>

#include "conversion/driver_state.h"
#include "conversion/field_cutter.h"
#include "driver/conversion_driver.h"
#include "text/number_parse.h"
#include "text/text_ops.h"

namespace geoshift {

namespace {

constexpr std::string_view kDataKeyword = "Data";
constexpr std::string_view kCoordSysWord = "CoordSys";
constexpr std::string_view kEarthWord = "Earth";
constexpr std::string_view kDegrees = "degrees";
constexpr std::string_view kMultipleWord = "Multiple";

// The kinds the conversion moves on request, by their place among its object counts and
// among the unmoved lines' counts.
constexpr size_t kUnmovedRect = 0, kUnmovedRoundrect = 1, kUnmovedMultipoint = 2,
                 kUnmovedCollection = 3, kUnmovedCenter = 4, kUnmovedLabel = 5;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

// The next field of text (after its blanks), taken off text.
std::string_view NextField(std::string_view& text) {
  text = SkipBlanks(text);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  const std::string_view field = text.substr(0, end);
  text.remove_prefix(end);
  return field;
}

// The digits from p appended to digits (which may overflow past 19 digits: the caller counts
// them); past the last digit. With kPadded, eight bytes from p may be read whatever end says
// (the line is followed by kLinePadding bytes, and the byte at end is no digit): the run of
// digits is then found and converted eight bytes at a time, as fast_float converts eight
// digits, the bytes past the run masked off.
template <bool kPadded>
[[gnu::always_inline]] inline const char* TakeDigits(const char* p, const char* end,
                                                     uint64_t& digits) {
  if constexpr (kPadded) {
    constexpr uint64_t kZeros = 0x3030303030303030;
    for (;;) {
      uint64_t eight;
      std::memcpy(&eight, p, 8);
      const uint64_t values = eight - kZeros;
      // A byte that is no digit has its high bit set in values (below '0', it wrapped) or in
      // values + 0x76 (above '9'); the bytes after the first such byte do not matter.
      const uint64_t noDigit = (values | (values + 0x7676767676767676)) & 0x8080808080808080;
      const int run = noDigit == 0 ? 8 : __builtin_ctzll(noDigit) / 8;
      if (run == 0) return p;
      // The run's digits moved up to the top, zeros (leading zero digits) below them.
      uint64_t digitsOfRun = run == 8 ? values : values << (8 * (8 - run));
      digitsOfRun = digitsOfRun * 10 + (digitsOfRun >> 8);
      digitsOfRun = (((digitsOfRun & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
                     (((digitsOfRun >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
                    32;
      static constexpr uint64_t kScale[] = {1,      10,      100,      1000,     10000,
                                            100000, 1000000, 10000000, 100000000};
      digits = digits * kScale[run] + static_cast<uint32_t>(digitsOfRun);
      p += run;
      if (run < 8) return p;
    }
  }
  while (p != end && static_cast<unsigned>(*p - '0') < 10) {
    digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
  }
  return p;
}

// One plain decimal from p, ending at a blank, a tab or end: past it, with its value, or
// nullptr when the field there is none (its steps as TryPlainDecimal's contract gives them).
template <bool kPadded>
[[gnu::always_inline]] inline const char* ScanPlainDecimal(const char* p, const char* end,
                                                           double& value) {
  // The inverses of the powers of ten, for the fraction's digits: each product rounds once
  // more than a quotient would, still within three units in the last place.
  static constexpr double kInversePowers[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,
                                              1e-7,  1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13,
                                              1e-14, 1e-15, 1e-16, 1e-17, 1e-18};
  constexpr int kMostDigits = 18;  // their integer stays below 2^63
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  uint64_t digits = 0;
  const char* start = p;
  p = TakeDigits<kPadded>(p, end, digits);
  int count = static_cast<int>(p - start);
  int fraction = 0;
  if (p != end && *p == '.') {
    start = ++p;
    p = TakeDigits<kPadded>(p, end, digits);
    fraction = static_cast<int>(p - start);
    count += fraction;
  }
  if (count == 0 || count > kMostDigits || (p != end && !IsBlank(*p))) return nullptr;
  value = static_cast<double>(digits) * kInversePowers[fraction];
  if (negative) value = -value;
  return p;
}

}  // namespace

bool TryPlainDecimal(std::string_view field, double& value) {
  const char* const end = field.data() + field.size();
  double read = 0;
  if (ScanPlainDecimal<false>(field.data(), end, read) != end) return false;
  value = read;
  return true;
}

bool NumberOf(std::string_view field, double& value) {
  if (field.empty()) return false;
  if (TryPlainDecimal(field, value)) [[likely]]
    return true;
  // &H and &O of at most eight digits: their reading cannot overflow, so raises nothing.
  constexpr size_t kLongestRadixField = 10;
  if (field[0] == '&') {
    if (field.size() > kLongestRadixField || !HoldsOneNumber(field)) return false;
    value = static_cast<double>(TextToNumberInGeneral(field, kDoubleNumber).value);
    return true;
  }
  const std::string text(field);
  const char* position = text.c_str();
  ParsedNumber parsed;
  if (!ParseNumber(position, kDoubleNumber, parsed) || position == text.c_str()) return false;
  value = static_cast<double>(parsed.value);
  return std::isfinite(value);
}

namespace {

// A count as the conversion reads one, a whole number; 0 for a field that holds none.
int64_t CountOf(std::string_view text) {
  double value = 0;
  if (!NumberOf(NextField(text), value) || !(value > 0)) return 0;
  return value < 2147483647.0 ? std::llround(value) : 2147483647;
}

// What follows a line's first word (its indentation and the word dropped).
std::string_view AfterFirstWord(std::string_view line) {
  const std::string_view word = FirstWordOf(line);
  return line.substr(static_cast<size_t>(word.data() - line.data()) + word.size());
}

// Whether the cut's field is the keyword of one of the seven kinds: its word, and a blank
// after it for every kind but Text, which stands alone on its line.
bool IsKeywordOf(std::string_view field, size_t kind) {
  const bool blank = field.ends_with(' ');
  const std::string_view word = blank ? field.substr(0, field.size() - 1) : field;
  return blank == (kind != kTextCount) && IsKeywordInAnyCase(word, ObjectKindName(kind));
}

}  // namespace

namespace {

template <bool kPadded>
size_t LeadingNumbersOf(std::string_view text, double* numbers, size_t count) {
  const char* p = text.data();
  const char* const end = p + text.size();
  size_t read = 0;
  while (read < count) {
    while (p != end && IsBlank(*p)) ++p;
    if (p == end) break;
    const char* after = ScanPlainDecimal<kPadded>(p, end, numbers[read]);
    if (after == nullptr) [[unlikely]] {
      after = p;
      while (after != end && !IsBlank(*after)) ++after;
      if (!NumberOf(std::string_view(p, static_cast<size_t>(after - p)), numbers[read])) break;
    }
    p = after;
    ++read;
  }
  return read;
}

}  // namespace

size_t LeadingNumbers(std::string_view text, double* numbers, size_t count) {
  return LeadingNumbersOf<false>(text, numbers, count);
}

std::string MapUnitsOf(std::string_view coordSys) {
  const size_t open = coordSys.find('"');
  if (open != std::string_view::npos) {
    const size_t close = coordSys.find('"', open + 1);
    if (close != std::string_view::npos && close > open + 1) {
      return std::string(coordSys.substr(open + 1, close - open - 1));
    }
  }
  std::string_view rest = coordSys;
  if (IsKeywordInAnyCase(NextField(rest), kCoordSysWord) &&
      IsKeywordInAnyCase(NextField(rest), kEarthWord)) {
    return std::string(kDegrees);
  }
  return {};
}

ShapeReadingState MapShapeReader::State() const {
  return {static_cast<uint8_t>(expect_),
          listKind_,
          inShape_,
          shapeUnmoved_,
          listsLeft_,
          pointsLeft_,
          partsLeft_};
}

void MapShapeReader::Resume(const ShapeReadingState& state) {
  expect_ = static_cast<Expect>(state.expect);
  listKind_ = state.listKind;
  inShape_ = state.inShape;
  shapeUnmoved_ = state.shapeUnmoved;
  listsLeft_ = state.listsLeft;
  pointsLeft_ = state.pointsLeft;
  partsLeft_ = state.partsLeft;
}

ShapeReadingState MapShapeReader::AtDataLine() {
  ShapeReadingState state;
  state.expect = static_cast<uint8_t>(Expect::kDataLine);
  return state;
}

// At a data line, the other fields of the state are set before they are read again, but for
// the collection's parts still to come (which let a part be indented) and the shape under way
// (which is none there).
bool MapShapeReader::IsAtDataLine(const ShapeReadingState& state) {
  return state.expect == static_cast<uint8_t>(Expect::kDataLine) && state.partsLeft == 0 &&
         !state.inShape;
}

void MapShapeReader::ReserveFor(uint64_t bytes) {
  constexpr uint64_t kPointLineBytes = 16;
  shapes_.points.reserve(static_cast<size_t>(bytes / kPointLineBytes));
}

void MapShapeReader::BeginShape(ShapeKind kind, bool unmoved) {
  shapes_.shapes.push_back({kind, unmoved, shapes_.points.size(), 0});
  inShape_ = true;
  shapeUnmoved_ = unmoved;
}

void MapShapeReader::AddPoint(double x, double y) {
  shapes_.points.push_back({x, y});
  ++shapes_.shapes.back().count;
  (shapeUnmoved_ ? shapes_.unmoved : shapes_.moved).Take(x, y);
}

void MapShapeReader::EndShape() {
  // A list none of whose points could be read is no shape.
  if (inShape_ && shapes_.shapes.back().count == 0) shapes_.shapes.pop_back();
  inShape_ = false;
}

void MapShapeReader::AddCorners(ShapeKind kind, bool unmoved, const double* numbers) {
  BeginShape(kind, unmoved);
  AddPoint(numbers[0], numbers[1]);
  AddPoint(numbers[2], numbers[3]);
  inShape_ = false;
}

void MapShapeReader::AddAngles(double start, double end) {
  // The angles are no position: they stay out of the boxes.
  shapes_.points.push_back({start, end});
  ++shapes_.shapes.back().count;
}

void MapShapeReader::AddDot(double x, double y, bool unmoved) {
  BeginShape(ShapeKind::kDot, unmoved);
  AddPoint(x, y);
  inShape_ = false;
}

// lists: how many lists of point lines, each after its count line, follow.
void MapShapeReader::BeginList(ShapeKind kind, int64_t lists) {
  listKind_ = kind;
  listsLeft_ = lists;
  NextList();
}

void MapShapeReader::NextList() {
  if (listsLeft_ > 0) {
    --listsLeft_;
    expect_ = Expect::kListCount;
  } else {
    expect_ = Expect::kDataLine;
  }
}

void MapShapeReader::TakePointLine(std::string_view line) {
  double xy[2];
  if (LeadingNumbersOf<true>(line, xy, 2) == 2) {
    if (listKind_ == ShapeKind::kDot) {
      AddDot(xy[0], xy[1], false);
    } else {
      AddPoint(xy[0], xy[1]);
    }
  }
  if (--pointsLeft_ > 0) return;
  EndShape();
  NextList();
}

void MapShapeReader::Take(std::string_view line) {
  switch (expect_) {
    case Expect::kListPoint:
      return TakePointLine(line);
    case Expect::kDataLine:
      return TakeDataLine(line);
    case Expect::kHeader:
      if (shapes_.coordSys.empty() && IsKeywordInAnyCase(FirstWordOf(line), kCoordSysWord)) {
        shapes_.coordSys.assign(line);
      }
      if (IsLoneKeywordInAnyCase(line, kDataKeyword)) expect_ = Expect::kDataLine;
      return;
    case Expect::kListCount:
      pointsLeft_ = CountOf(line);
      if (pointsLeft_ == 0) return NextList();
      if (listKind_ != ShapeKind::kDot) BeginShape(listKind_, false);
      expect_ = Expect::kListPoint;
      return;
    case Expect::kArcAngles: {
      double angles[2];
      if (LeadingNumbers(line, angles, 2) == 2) AddAngles(angles[0], angles[1]);
      expect_ = Expect::kDataLine;
      return;
    }
    case Expect::kTextString:
      expect_ = Expect::kTextBox;
      return;
    case Expect::kTextBox: {
      double box[4];
      if (LeadingNumbers(line, box, 4) == 4) AddCorners(ShapeKind::kBox, false, box);
      expect_ = Expect::kDataLine;
      return;
    }
    case Expect::kRounding:
      expect_ = Expect::kDataLine;
      return;
    case Expect::kUnmovedPoint: {
      double xy[2];
      // The conversion copies a multipoint's point lines one by one: a line that is none is
      // the data loop's again.
      if (LeadingNumbers(line, xy, 2) != 2) {
        expect_ = Expect::kDataLine;
        return TakeDataLine(line);
      }
      AddDot(xy[0], xy[1], true);
      if (--pointsLeft_ == 0) expect_ = Expect::kDataLine;
      return;
    }
  }
}

void MapShapeReader::TakeDataLine(std::string_view line) {
  // A longer line is copied by any run that completed: its cut would have stopped it.
  if (line.size() <= kLongestCutText) {
    // A collection's parts may be indented by tabs as well as blanks.
    const std::string_view text = partsLeft_ > 0 ? WithoutIndentation(line) : line;
    if (TakeObject(text)) return;
  }
  if (moveAllObjects_ && TakeKindMovedOnRequest(line)) return;
  TakeCopiedLine(line);
}

// The seven kinds, as the data loop selects them (a kind's other form after its keyword).
bool MapShapeReader::TakeObject(std::string_view text) {
  // The cut's own preview, out of line: the conversion's inline steps of the cut stay the
  // conversion's alone, so that its inlining, and its speed, are as they were.
  const std::string_view field = PreviewCut(text).field;
  const bool lastField = !field.ends_with(' ');
  const std::string_view rest =
      lastField ? std::string_view()
                : text.substr(static_cast<size_t>(field.data() - text.data()) + field.size());
  double numbers[6];
  if (IsKeywordOf(field, kRegionCount)) {
    if (partsLeft_ > 0) --partsLeft_;
    BeginList(ShapeKind::kRing, CountOf(rest));
  } else if (IsKeywordOf(field, kPlineCount)) {
    if (partsLeft_ > 0) --partsLeft_;
    std::string_view afterKeyword = rest;
    const std::string_view second = NextField(afterKeyword);
    if (IsKeywordInAnyCase(second, kMultipleWord)) {
      BeginList(ShapeKind::kLine, CountOf(afterKeyword));
    } else {
      listKind_ = ShapeKind::kLine;
      listsLeft_ = 0;
      pointsLeft_ = CountOf(second);
      if (pointsLeft_ == 0) return true;
      BeginShape(ShapeKind::kLine, false);
      expect_ = Expect::kListPoint;
    }
  } else if (lastField && IsKeywordInAnyCase(field, ObjectKindName(kPlineCount))) {
    // Pline alone: one section, its count on the next line.
    if (partsLeft_ > 0) --partsLeft_;
    BeginList(ShapeKind::kLine, 1);
  } else if (IsKeywordOf(field, kLineCount)) {
    if (partsLeft_ > 0) --partsLeft_;
    if (LeadingNumbers(rest, numbers, 4) == 4) AddCorners(ShapeKind::kLine, false, numbers);
  } else if (IsKeywordOf(field, kPointCount)) {
    if (LeadingNumbers(rest, numbers, 2) == 2) AddDot(numbers[0], numbers[1], false);
  } else if (IsKeywordOf(field, kArcCount)) {
    const size_t read = LeadingNumbers(rest, numbers, 6);
    if (read < 4) return true;
    AddCorners(ShapeKind::kArc, false, numbers);
    // A keyword line that ends after the box has the angles on the next line.
    if (read == 6) {
      AddAngles(numbers[4], numbers[5]);
    } else {
      expect_ = Expect::kArcAngles;
    }
  } else if (IsKeywordOf(field, kEllipseCount)) {
    if (LeadingNumbers(rest, numbers, 4) == 4) AddCorners(ShapeKind::kEllipse, false, numbers);
  } else if (IsKeywordOf(field, kTextCount)) {
    expect_ = Expect::kTextString;
  } else if (field.ends_with(' ') &&
             IsKeywordInAnyCase(field.substr(0, field.size() - 1), ObjectKindName(kTextCount)) &&
             SkipBlanks(rest).starts_with('"')) {
    // The string on the keyword line: the box is the next line.
    expect_ = Expect::kTextBox;
  } else {
    return false;
  }
  return true;
}

// The kinds moved only when the run moves every kind, by their first word, in the
// conversion's order: Center, Rect, Roundrect, Multipoint, Collection, Label.
bool MapShapeReader::TakeKindMovedOnRequest(std::string_view line) {
  const std::string_view word = FirstWordOf(line);
  const std::string_view rest = AfterFirstWord(line);
  double numbers[4];
  if (IsKeywordInAnyCase(word, UnmovedKindName(kUnmovedCenter))) {
    if (LeadingNumbers(rest, numbers, 2) == 2) AddDot(numbers[0], numbers[1], false);
  } else if (IsKeywordInAnyCase(word, UnmovedKindName(kUnmovedRect))) {
    if (LeadingNumbers(rest, numbers, 4) == 4) AddCorners(ShapeKind::kBox, false, numbers);
  } else if (IsKeywordInAnyCase(word, UnmovedKindName(kUnmovedRoundrect))) {
    double withRounding[5];
    const size_t read = LeadingNumbers(rest, withRounding, 5);
    if (read >= 4) AddCorners(ShapeKind::kBox, false, withRounding);
    if (read == 4) expect_ = Expect::kRounding;
  } else if (IsKeywordInAnyCase(word, UnmovedKindName(kUnmovedMultipoint))) {
    if (partsLeft_ > 0) --partsLeft_;
    pointsLeft_ = CountOf(rest);
    listKind_ = ShapeKind::kDot;
    listsLeft_ = 0;
    if (pointsLeft_ > 0) expect_ = Expect::kListPoint;
  } else if (IsKeywordInAnyCase(word, UnmovedKindName(kUnmovedCollection))) {
    partsLeft_ = CountOf(rest);
  } else if (IsKeywordInAnyCase(word, UnmovedKindName(kUnmovedLabel))) {
    // Label Line <kind> x y: two words before the point.
    std::string_view point = rest;
    NextField(point);
    NextField(point);
    if (LeadingNumbers(point, numbers, 2) == 2) AddDot(numbers[0], numbers[1], false);
  } else {
    return false;
  }
  return true;
}

// A line the conversion copies: where it is one of the kinds copied unmoved, what it stands
// for is marked where it stands.
void MapShapeReader::TakeCopiedLine(std::string_view line) {
  const UnmovedLines before = shapes_.unmovedLines;
  CountUnmovedLine(shapes_.unmovedLines, line);
  size_t kind = 0;
  while (kind < before.counts.size() && before.counts[kind] == shapes_.unmovedLines.counts[kind]) {
    ++kind;
  }
  const std::string_view rest = AfterFirstWord(line);
  double numbers[4];
  switch (kind) {
    case kUnmovedRect:
    case kUnmovedRoundrect:
      if (LeadingNumbers(rest, numbers, 4) == 4) AddCorners(ShapeKind::kBox, true, numbers);
      return;
    case kUnmovedMultipoint:
      pointsLeft_ = CountOf(rest);
      if (pointsLeft_ > 0) expect_ = Expect::kUnmovedPoint;
      return;
    case kUnmovedCenter:
      if (LeadingNumbers(rest, numbers, 2) == 2) AddDot(numbers[0], numbers[1], true);
      return;
    case kUnmovedLabel: {
      std::string_view point = rest;
      NextField(point);
      NextField(point);
      if (LeadingNumbers(point, numbers, 2) == 2) AddDot(numbers[0], numbers[1], true);
      return;
    }
    default:  // a collection's keyword line holds no position; any other line is none
      return;
  }
}

}  // namespace geoshift
