#include "conversion/header_bounds.h"

#include <algorithm>

#include "core/float_status.h"
#include "numeric/picture_format.h"
#include "text/number_parse.h"
#include "text/text_ops.h"

namespace geoshift {

namespace {

constexpr std::string_view kCoordSysWord = "CoordSys";
constexpr std::string_view kBoundsWord = "Bounds";

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Where the word Bounds begins, outside double quotes and after a blank or a tab, and
// followed by a blank, a tab or its parenthesis; npos when the line has none. No byte of a
// double-byte character is a quote, a blank or a tab, so a word found after a blank is
// never the tail of one.
size_t BoundsWordAt(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (quoted || i == 0 || !IsBlankOrTab(line[i - 1])) continue;
    if (!StartsWithKeywordInAnyCase(line.substr(i), kBoundsWord)) continue;
    const size_t after = i + kBoundsWord.size();
    if (after == line.size() || IsBlankOrTab(line[after]) || line[after] == '(') return i;
  }
  return std::string_view::npos;
}

// The value of a number text as a coordinate field's Double request reads it (the
// conversion's own steps, without the raise): false for a text that holds no one number, a
// radix number (`&H`, which no writer gives a Bounds) and a number out of the double range.
bool ReadDecimal(std::string_view text, double& value) {
  if (text.empty() || text.front() == '&' || !HoldsOneNumber(text)) return false;
  const std::string terminated(text);
  const char* at = terminated.c_str();
  ParsedNumber number;
  if (!ParseNumber(at, kDoubleNumber, number)) return false;
  value = static_cast<double>(number.value);
  return true;
}

// Reads the clause's parts from left to right; each step skips the blanks and tabs before
// its part and answers whether the part is there.
class ClauseReader {
 public:
  ClauseReader(std::string_view line, size_t at) : line_(line), at_(at) {}

  bool Take(char mark) {
    SkipBlanks();
    if (at_ == line_.size() || line_[at_] != mark) return false;
    ++at_;
    return true;
  }

  bool TakeNumber(BoundsClause& clause, size_t index) {
    SkipBlanks();
    const size_t start = at_;
    while (at_ < line_.size() && !IsBlankOrTab(line_[at_]) && line_[at_] != ',' &&
           line_[at_] != '(' && line_[at_] != ')') {
      ++at_;
    }
    const std::string_view text = line_.substr(start, at_ - start);
    double value;
    if (!ReadDecimal(text, value)) return false;
    clause.values[index] = value;
    clause.at[index] = start;
    clause.length[index] = text.size();
    return true;
  }

 private:
  void SkipBlanks() {
    while (at_ < line_.size() && IsBlankOrTab(line_[at_])) ++at_;
  }

  std::string_view line_;
  size_t at_;
};

// One corner: (x, y) of the clause's numbers.
struct Corner {
  size_t x, y;
};
constexpr Corner kCorners[] = {{0, 1}, {2, 1}, {2, 3}, {0, 3}};

}  // namespace

std::optional<BoundsClause> FindBoundsClause(std::string_view line) {
  if (!IsKeywordInAnyCase(FirstWordOf(line), kCoordSysWord)) return std::nullopt;
  const size_t word = BoundsWordAt(line);
  if (word == std::string_view::npos) return std::nullopt;
  ClauseReader reader(line, word + kBoundsWord.size());
  BoundsClause clause;
  for (size_t pair = 0; pair < 2; ++pair) {
    if (!reader.Take('(') || !reader.TakeNumber(clause, 2 * pair) || !reader.Take(',') ||
        !reader.TakeNumber(clause, 2 * pair + 1) || !reader.Take(')')) {
      return std::nullopt;
    }
  }
  return clause;
}

DeclaredBounds DeclaredBoundsOf(std::string_view line, const BoundsClause& clause) {
  const auto text = [&](size_t i) {
    return std::string(line.substr(clause.at[i], clause.length[i]));
  };
  const std::array<double, 4>& v = clause.values;
  return DeclaredBounds{
      .declared = true,
      .minX = std::min(v[0], v[2]),
      .minY = std::min(v[1], v[3]),
      .maxX = std::max(v[0], v[2]),
      .maxY = std::max(v[1], v[3]),
      .shown = std::string(kBoundsWord) + " (" + text(0) + ", " + text(1) + ") (" + text(2) + ", " +
               text(3) + ")",
  };
}

std::array<double, 4> MovedBoxOf(const BoundsClause& clause, const TransformParams& t) {
  std::array<double, 4> box{};
  bool first = true;
  for (const Corner corner : kCorners) {
    const double dx = StoreDouble(static_cast<long double>(clause.values[corner.x]) - t.oldX);
    const double dy = StoreDouble(static_cast<long double>(clause.values[corner.y]) - t.oldY);
    const double x = MappedX(t, dx, dy);
    const double y = MappedY(t, dx, dy);
    box = first ? std::array<double, 4>{x, y, x, y}
                : std::array<double, 4>{std::min(box[0], x), std::min(box[1], y),
                                        std::max(box[2], x), std::max(box[3], y)};
    first = false;
  }
  return box;
}

std::string CoordinateText(double value) {
  const std::string field = PictureFieldText(value, kCoordField);
  return field.substr(std::min(field.find_first_not_of(' '), field.size()));
}

std::string WithBoundsOf(std::string_view line, const BoundsClause& clause,
                         const std::array<double, 4>& box) {
  std::string rewritten;
  size_t copied = 0;
  for (size_t i = 0; i < box.size(); ++i) {
    rewritten.append(line.substr(copied, clause.at[i] - copied));
    rewritten += CoordinateText(box[i]);
    copied = clause.at[i] + clause.length[i];
  }
  rewritten.append(line.substr(copied));
  return rewritten;
}

}  // namespace geoshift
