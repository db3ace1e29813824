#ifndef GEOSHIFT_FILES_LINE_SCAN_H_
#define GEOSHIFT_FILES_LINE_SCAN_H_

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace geoshift {

// Whether the line format gives the byte a meaning of its own (0x00, 0x0A, 0x0D, 0x1A).
// A line feed that no carriage return comes before ends a line as a lone carriage return
// does, since every map written on Linux ends its lines so.
// See docs/behaviour.md, "LF ends a line".
inline bool IsLineControl(char c) { return c == '\0' || c == '\n' || c == '\r' || c == '\x1a'; }

#if defined(__SSE2__)
// The bytes of the 16 from p that are at or below 0x1A, as a bit mask. Every control byte of
// the line format is among them, and in the text of a map hardly any other byte is, so one
// comparison finds the candidates and only those are looked at one by one.
inline uint32_t LowBytes(const char* p) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8('\x1a')), block);
  return static_cast<uint32_t>(_mm_movemask_epi8(low));
}

// The first control byte among the candidates of mask, counted from base; -1 when none is.
inline ptrdiff_t FirstControlAmong(const char* base, uint32_t mask) {
  for (; mask != 0; mask &= mask - 1) {
    const int at = __builtin_ctz(mask);
    if (IsLineControl(base[at])) return at;
  }
  return -1;
}
#endif

// The index of the first byte among bytes[0..count) that the line format gives a meaning
// (0x00, 0x0A, 0x0D, 0x1A), or count when there is none. Every other byte is text;
// scanning for the four at once lets a line be taken over in one piece. Inline,
// because the reader calls it once for every line, and most lines lie in one 32-byte step.
inline size_t FindLineControl(const char* bytes, size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  // 32 bytes a step, then 16; only whole blocks inside the range are loaded, the rest is
  // looked at byte by byte.
  for (; i + 32 <= count; i += 32) {
    const uint32_t low = LowBytes(bytes + i) | LowBytes(bytes + i + 16) << 16;
    if (low == 0) continue;
    if (const ptrdiff_t at = FirstControlAmong(bytes + i, low); at >= 0) return i + at;
  }
  if (i + 16 <= count) {
    if (const ptrdiff_t at = FirstControlAmong(bytes + i, LowBytes(bytes + i)); at >= 0) {
      return i + at;
    }
    i += 16;
  }
#endif
  for (; i < count; ++i) {
    if (IsLineControl(bytes[i])) return i;
  }
  return count;
}

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_LINE_SCAN_H_
