#include "console/answer_field.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "text/number_parse.h"

namespace geoshift {

namespace {

enum class Quote { kNone, kOpen, kClosed };

bool IsSeparator(char byte) { return byte == ',' || byte == ':'; }

// The type asked of ParseNumber for each kind of target.
NumberTypeMask RequestFor(ValueType type) {
  switch (type) {
    case ValueType::kInt16:
      return kInt16Number;
    case ValueType::kInt32:
      return kInt32Number;
    case ValueType::kSingle:
      return kSingleNumber;
    case ValueType::kByte:
      return kByteNumber;
    case ValueType::kDouble:
    case ValueType::kText:
      break;
  }
  return kDoubleNumber;
}

// The radix forms &H (hexadecimal) and &O (octal): digits accumulated in double arithmetic
// up to the first byte that is not a digit of the base; length receives the bytes taken.
// Any other byte after "&" names no radix and the answer is refused rather than guessed at.
bool ParseRadixForm(std::string_view field, double& value, size_t& length) {
  if (field.size() < 2) return false;
  int base;
  switch (field[1]) {
    case 'H':
    case 'h':
      base = 16;
      break;
    case 'O':
    case 'o':
      base = 8;
      break;
    default:
      return false;
  }
  value = 0;
  length = 2;
  for (char byte : field.substr(2)) {
    int digit;
    if (byte >= '0' && byte <= '9')
      digit = byte - '0';
    else if (base == 16 && byte >= 'A' && byte <= 'F')
      digit = byte - 'A' + 10;
    else if (base == 16 && byte >= 'a' && byte <= 'f')
      digit = byte - 'a' + 10;
    else
      break;
    if (digit >= base) break;
    value = value * base + digit;
    ++length;
  }
  return true;
}

bool IsDecimalDigit(char byte) { return byte >= '0' && byte <= '9'; }
bool IsExponentLetter(char byte) {
  return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}

// Whether the bytes a decimal number took hold a digit before its exponent letter.
bool HasSignificandDigit(std::string_view number) {
  for (char byte : number) {
    if (IsExponentLetter(byte)) return false;
    if (IsDecimalDigit(byte)) return true;
  }
  return false;
}

// Stores a number into its target; false when it lies outside the target type's range.
bool StoreNumber(long double value, const AnswerTarget& target) {
  auto whole = [&](long double low, long double high) {
    long double rounded = std::nearbyint(value);  // ties to even, the working rounding
    if (!(rounded >= low && rounded <= high)) return false;
    value = rounded;
    return true;
  };
  switch (target.type) {
    case ValueType::kInt16:
      if (!whole(INT16_MIN, INT16_MAX)) return false;
      *static_cast<int16_t*>(target.address) = static_cast<int16_t>(value);
      return true;
    case ValueType::kInt32:
      if (!whole(INT32_MIN, INT32_MAX)) return false;
      *static_cast<int32_t*>(target.address) = static_cast<int32_t>(value);
      return true;
    case ValueType::kByte:
      if (!whole(0, UINT8_MAX)) return false;
      *static_cast<uint8_t*>(target.address) = static_cast<uint8_t>(value);
      return true;
    case ValueType::kSingle: {
      float single = static_cast<float>(value);
      if (!std::isfinite(single)) return false;
      *static_cast<float*>(target.address) = single;
      return true;
    }
    case ValueType::kDouble: {
      // One rounding from the working precision, never through single precision.
      double stored = static_cast<double>(value);
      if (!std::isfinite(stored)) return false;
      *static_cast<double*>(target.address) = stored;
      return true;
    }
    case ValueType::kText:
      break;
  }
  return false;
}

}  // namespace

bool ScanField(std::string_view line, FieldStart& start, bool textTarget, std::string_view& field) {
  if (!start) return false;
  size_t i = *start;
  start.reset();
  const size_t end = line.size();
  while (i < end && line[i] == ' ') ++i;

  Quote quote = Quote::kNone;
  if (i < end && line[i] == '"') {
    if (!textTarget) return false;
    quote = Quote::kOpen;
    ++i;
  }
  const size_t fieldStart = i;
  size_t length = 0;
  bool dataSeen = false;
  bool blankAfterData = false;  // number fields only
  bool separatorEnded = false;
  for (; i < end && !separatorEnded; ++i) {
    const char byte = line[i];
    if (byte == ' ') {
      if (quote == Quote::kClosed) continue;
      if (!textTarget && dataSeen) blankAfterData = true;
      ++length;
    } else if (byte == '"' && quote != Quote::kNone) {
      if (quote == Quote::kClosed) return false;
      quote = Quote::kClosed;
    } else if (IsSeparator(byte) && quote != Quote::kOpen) {
      if (quote == Quote::kNone && !dataSeen && !textTarget) return false;
      separatorEnded = true;
      start = i + 1;
    } else {
      if (quote == Quote::kClosed || blankAfterData) return false;
      dataSeen = true;
      ++length;
    }
  }
  if (!textTarget && length == 0) return false;
  field = line.substr(fieldStart, length);
  if (!separatorEnded && quote != Quote::kClosed) {
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  }
  return true;
}

bool StoreField(std::string_view field, const AnswerTarget& target, NumberExtent* extent) {
  if (target.type == ValueType::kText) {
    static_cast<std::string*>(target.address)->assign(field);
    return true;
  }
  if (!field.empty() && field[0] == '&') {
    double value = 0;
    size_t length = 0;
    if (!ParseRadixForm(field, value, length) || !StoreNumber(value, target)) return false;
    if (extent != nullptr) *extent = NumberExtent{length, length > 2};
    return true;
  }
  // ParseNumber reads a zero-terminated text and only its leading number.
  const std::string text(field);
  const char* position = text.c_str();
  ParsedNumber number;
  if (!ParseNumber(position, RequestFor(target.type), number)) return false;
  if (!StoreNumber(number.value, target)) return false;
  if (extent != nullptr) {
    const size_t length = static_cast<size_t>(position - text.c_str());
    *extent = NumberExtent{length, HasSignificandDigit(field.substr(0, length))};
  }
  return true;
}

}  // namespace geoshift
