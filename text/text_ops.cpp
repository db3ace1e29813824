#include "text/text_ops.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/error_numbers.h"
#include "core/run_state.h"

namespace geoshift {

// Where each operation reports its failures.
constexpr LocationCode kFindStartBelowOne = MakeLocation(0x98, 1);
constexpr LocationCode kLeftPartNegative = MakeLocation(0x99, 1);
constexpr LocationCode kSubstringBadArgument = MakeLocation(0x9A, 1);
constexpr LocationCode kRightPartNegative = MakeLocation(0x9B, 1);
constexpr LocationCode kConcatTooLong = MakeLocation(0xC4, 1);
// The working area in which parts and concatenations are built.
constexpr LocationCode kWorkingAreaMemory = MakeLocation(0x7A, 1);

namespace {

// A part's bytes as a text of its own. Running out of memory here is the working area's
// failure, not a fault of the program.
std::string MakeText(std::string_view bytes) {
  try {
    return std::string(bytes);
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory, kWorkingAreaMemory);
    return std::string();
  }
}

}  // namespace

std::string ConcatTexts(std::string_view left, std::string_view right) {
  // Both lengths fit in size_t many times over, so the sum cannot wrap.
  if (left.size() + right.size() > kMaxTextLength) {
    RaiseError(kTextTooLong, kConcatTooLong);
    return std::string();
  }
  try {
    std::string result;
    result.reserve(left.size() + right.size());
    result.append(left);
    result.append(right);
    return result;
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory, kWorkingAreaMemory);
    return std::string();
  }
}

int CompareTexts(std::string_view first, std::string_view second) {
  // memcmp compares as unsigned char, which is the byte order the texts are ranked by.
  const size_t common = std::min(first.size(), second.size());
  int order = common == 0 ? 0 : std::memcmp(first.data(), second.data(), common);
  if (order == 0) {
    if (first.size() == second.size()) return 0;
    order = first.size() < second.size() ? -1 : 1;
  }
  return order > 0 ? 1 : 2;  // 1: the second is the smaller
}

uint32_t TextLength(std::string_view text) { return static_cast<uint32_t>(text.size()); }

std::string_view LeftPartView(std::string_view text, int32_t n) {
  if (n < 0) {
    RaiseError(kInvalidArgument, kLeftPartNegative);
    return {};
  }
  return text.substr(0, static_cast<size_t>(n));
}

std::string_view RightPartView(std::string_view text, int32_t n) {
  if (n < 0) {
    RaiseError(kInvalidArgument, kRightPartNegative);
    return {};
  }
  const size_t count = std::min(text.size(), static_cast<size_t>(n));
  return text.substr(text.size() - count);
}

std::string_view SubstringView(std::string_view text, int32_t p, int32_t n) {
  if (p < 1 || n < 0) {
    RaiseError(kInvalidArgument, kSubstringBadArgument);
    return {};
  }
  const size_t start = static_cast<size_t>(p) - 1;
  if (start >= text.size()) return {};
  return text.substr(start, static_cast<size_t>(n));
}

std::string LeftPart(std::string_view text, int32_t n) { return MakeText(LeftPartView(text, n)); }

void AssignLeftPart(std::string& out, std::string_view text, int32_t n) {
  const std::string_view part = LeftPartView(text, n);
  try {
    out.assign(part);
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfMemory, kWorkingAreaMemory);
  }
}

std::string RightPart(std::string_view text, int32_t n) { return MakeText(RightPartView(text, n)); }

std::string Substring(std::string_view text, int32_t p, int32_t n) {
  return MakeText(SubstringView(text, p, n));
}

int32_t FindText(std::string_view searched, std::string_view pattern, int32_t p) {
  if (p < 1) {
    RaiseError(kInvalidArgument, kFindStartBelowOne);
    return 0;
  }
  // The early answers come in this order; an empty pattern is found where the search
  // starts, but only inside the searched text.
  const size_t start = static_cast<size_t>(p) - 1;
  if (searched.empty()) return 0;
  if (start >= searched.size()) return 0;
  if (pattern.size() > searched.size()) return 0;
  if (pattern.empty()) return p;
  const size_t found = searched.find(pattern, start);
  if (found == std::string_view::npos) return 0;
  return static_cast<int32_t>(found + 1);
}

}  // namespace geoshift
