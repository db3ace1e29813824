#ifndef GEOSHIFT_FILES_LINE_SCAN_H_
#define GEOSHIFT_FILES_LINE_SCAN_H_

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace geoshift {

// Whether the line format gives the byte a meaning of its own (0x00, 0x0D, 0x1A).
inline bool IsLineControl(char c) { return c == '\0' || c == '\r' || c == '\x1a'; }

// The index of the first byte among bytes[0..count) that the line format gives a meaning
// (0x00, 0x0D, 0x1A), or count when there is none. Every other byte, 0x0A included, is
// text; scanning for the three at once lets a line be taken over in one piece. Inline,
// because the reader calls it once for every line and a line is mostly two blocks.
inline size_t FindLineControl(const char* bytes, size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, compared with the three control bytes at once; only whole
  // blocks inside the range are loaded, the rest is looked at byte by byte.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrlZ = _mm_set1_epi8('\x1a');
  const __m128i nul = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr),
                                                   _mm_cmpeq_epi8(block, ctrlZ)),
                                      _mm_cmpeq_epi8(block, nul));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < count; ++i) {
    if (IsLineControl(bytes[i])) return i;
  }
  return count;
}

}  // namespace geoshift

#endif  // GEOSHIFT_FILES_LINE_SCAN_H_
