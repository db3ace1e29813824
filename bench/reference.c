/* The lean reference of geoshift's point lines: what the conversion of a point costs when
 * nothing but its exact rules is done.
 *
 *   geoshift_reference IN.mif OUT.mif OLDX OLDY NEWX NEWY ANGLE SCALEX SCALEY
 *
 * Every line of two fields whose first byte (after blanks) can start a number is a point
 * line: both fields are read as geoshift reads a coordinate, the point is mapped with the
 * same 80-bit steps and the same stores, and the pair is written in the coordinate picture
 * "####.#######" with CR LF, byte for byte as geoshift writes a region's or a polyline's
 * point. Every other line is copied as it is (geoshift converts the other objects' lines as
 * well; this program leaves them, so only its point lines are to be compared). No
 * statement numbers, no console, no channels: one read buffer, one write buffer.
 *
 * The rules, in brief (geoshift's own code and tests hold them in full):
 * - a number's significant digits (at most 28) are gathered exactly, normalised to a 64-bit
 *   significand (dropping low bits) and scaled by the tables of 80-bit powers of ten, one
 *   rounded multiplication per entry, and the result rounded once to a double (a
 *   coordinate is always read as a double, whatever its form; the fields that start no
 *   number are 0, "&H" and "&O" numbers are read in their base);
 * - dx := x - oldX, dy := y - oldY, x' := ((dx cos) - (dy sin)) scaleX + newX and
 *   y' := ((dy cos) + (dx sin)) scaleY + newY, each evaluated in extended precision and
 *   stored as a double; a store beyond the double range stops the run;
 * - the picture: the value scaled to a decade by the same tables (divisions), its digits
 *   produced exactly from the 64-bit fraction and rounded half up on the first digit not
 *   kept; a value that does not fit is written in its general form (no marker, "E" as its
 *   exponent letter), and a field that does not start with a blank is kept apart from the
 *   field before it by one blank.
 * A value that geoshift would stop at (error 6) ends this program with status 1.
 * The extended arithmetic is the x87's with the control word 0x037F (64-bit significand,
 * round to nearest even), set at the start. */

#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef unsigned __int128 u128;

/* ---- 80-bit values ------------------------------------------------------------------ */

typedef union {
  long double value;
  struct {
    uint64_t significand;
    uint16_t exponent; /* sign in bit 15, bias 16383 */
  } bits;
} Extended;

static long double MakeExtended(uint16_t exponent, uint64_t significand) {
  Extended e;
  memset(&e, 0, sizeof e);
  e.bits.significand = significand;
  e.bits.exponent = exponent;
  return e.value;
}

/* T[k] and t[k] for k = 256, 128, ..., 1, bit for bit. */
static const uint16_t kBigExponent[9] = {0x4351, 0x41A8, 0x40D3, 0x4069, 0x4034,
                                         0x4019, 0x400C, 0x4005, 0x4002};
static const uint64_t kBigSignificand[9] = {
    0xAA7EEBFB9DF9DE8Cull, 0x93BA47C980E98CDFull, 0xC2781F49FFCFA6D5ull,
    0x9DC5ADA82B70B59Eull, 0x8E1BC9BF04000000ull, 0xBEBC200000000000ull,
    0x9C40000000000000ull, 0xC800000000000000ull, 0xA000000000000000ull};
static const uint16_t kSmallExponent[9] = {0x3CAC, 0x3E55, 0x3F2A, 0x3F94, 0x3FC9,
                                           0x3FE4, 0x3FF1, 0x3FF8, 0x3FFB};
static const uint64_t kSmallSignificand[9] = {
    0xC0314325637A19CAull, 0xDDD0467C64BCE4F4ull, 0xA87FEA27A539E9C5ull,
    0xCFB11EAD453994CEull, 0xE69594BEC44DE166ull, 0xABCC77118461CF01ull,
    0xD1B71758E219652Eull, 0xA3D70A3D70A3D70Bull, 0xCCCCCCCCCCCCCCCDull};
static long double big[9], small[9]; /* index i is k = 256 >> i */

static void SetUpArithmetic(void) {
  const uint16_t controlWord = 0x037F;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
  for (int i = 0; i < 9; i++) {
    big[i] = MakeExtended(kBigExponent[i], kBigSignificand[i]);
    small[i] = MakeExtended(kSmallExponent[i], kSmallSignificand[i]);
  }
}

static void Fail(const char* what) {
  fprintf(stderr, "geoshift_reference: %s\n", what);
  exit(1);
}

/* ---- reading a number --------------------------------------------------------------- */

/* Scans a decimal number from the blank-free text [p, end) (a field ends at its first
 * blank before it gets here). Returns 0 when no number starts or its exponent is out of
 * range. */
typedef struct {
  long double x;
  const char* end;
} Scan;

#define AT(p) ((p) < end ? (unsigned char)*(p) : 0)
#define NEXT() (++p < end ? (unsigned char)*p : 0)
#define IS_DIGIT(c) ((unsigned)(c) - '0' < 10u)

static int ScanDecimal(const char* p, const char* end, Scan* out) {
  int negative = 0, started = 0, nd = 0;
  int32_t e = 0, dropped = 0;
  uint64_t low = 0; /* the digits while they fit (19), then m */
  u128 m = 0;
  int c = AT(p);
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = NEXT();
  }
  if (c == '.') {
    started = 1;
  } else if (c == '0') {
    started = 1;
    while (c == '0') c = NEXT();
  }
  /* Integer digits, then the fraction's: the same accumulation, only the exponent differs. */
  for (int part = 0; part < 2; part++) {
    if (part == 1) {
      e = dropped + nd;
      if (c != '.') break;
      c = NEXT();
      if (nd == 0) {
        while (c == '0') {
          e--;
          c = NEXT();
        }
      }
    }
    while (IS_DIGIT(c)) {
      if (nd < 19) {
        low = low * 10 + (unsigned)(c - '0');
        nd++;
      } else if (nd < 28) {
        if (nd == 19) m = low;
        m = m * 10 + (unsigned)(c - '0');
        nd++;
      } else if (part == 0) {
        dropped++;
      }
      c = NEXT();
    }
  }
  if (nd <= 19) m = low;
  e -= nd;
  if (nd == 0 && !started) return 0;
  uint32_t exponent = 0;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    c = NEXT();
    int minus = 0;
    if (c == '+' || c == '-') {
      minus = c == '-';
      c = NEXT();
    }
    while (IS_DIGIT(c)) {
      exponent = exponent * 10u + (unsigned)(c - '0');
      c = NEXT();
    }
    if (minus) exponent = 0u - exponent;
  }
  out->end = p;
  if (m == 0) {
    out->x = 0.0L;
    return 1;
  }
  const int32_t t = (int32_t)((uint32_t)exponent + (uint32_t)e);
  if (t >= 512 || t <= -512) return 0;
  /* Normalised to 64 bits: the low bits of a wider m dropped, a narrower one shifted up. */
  int shift;
  uint64_t significand;
  const uint64_t high = (uint64_t)(m >> 64);
  if (high != 0) {
    shift = 64 - __builtin_clzll(high);
    significand = (uint64_t)(m >> shift);
  } else {
    shift = -__builtin_clzll((uint64_t)m);
    significand = (uint64_t)m << -shift;
  }
  long double x =
      MakeExtended((uint16_t)((negative ? 0x8000 : 0) + 16383 + 63 + shift), significand);
  /* One rounded multiplication for each power of two in |t|, the largest first. */
  for (unsigned bits = (unsigned)(t < 0 ? -t : t); bits != 0;) {
    const int top = 31 - __builtin_clz(bits); /* k = 2^top, entry 8 - top */
    x *= t > 0 ? big[8 - top] : small[8 - top];
    bits &= ~(1u << top);
  }
  out->x = x;
  return 1;
}

#undef AT
#undef NEXT
#undef IS_DIGIT

/* The scan for the shape of nearly every coordinate: an optional sign, digits with at most
 * one ".", at most 19 significant digits, up to the field's end. Such a number is
 * M * 10^-(its decimals), whatever zeros lead it. Returns 0, having set nothing, for any
 * other text. */
static int ScanPlain(const char* p, const char* end, Scan* out) {
  const int negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) p++;
  uint64_t m = 0;
  int nd = 0, digits = 0, decimals = 0, point = 0;
  for (; p < end; p++) {
    const unsigned d = (unsigned char)*p - (unsigned)'0';
    if (d < 10) {
      m = m * 10 + d;
      nd += m != 0;
      digits++;
      decimals += point;
    } else if (*p == '.' && !point) {
      point = 1;
    } else {
      return 0;
    }
  }
  if (digits == 0 || nd > 19 || decimals >= 512) return 0;
  out->end = end;
  if (m == 0) {
    out->x = 0.0L;
    return 1;
  }
  /* Exact: the 80-bit significand holds any 64-bit integer. */
  long double x = negative ? -(long double)m : (long double)m;
  for (unsigned bits = (unsigned)decimals; bits != 0;) {
    const int top = 31 - __builtin_clz(bits);
    x *= small[8 - top];
    bits &= ~(1u << top);
  }
  out->x = x;
  return 1;
}

/* The value of a field [p, end) without blanks. */
static long double FieldValue(const char* p, const char* end) {
  if (p == end) return 0;
  const int c = (unsigned char)*p;
  const int next = p + 1 < end ? (unsigned char)p[1] : 0;
  if (c == '+' || c == '-') {
    if (!((next >= '0' && next <= '9') || next == '.')) return 0;
  } else if (c == '.') {
    if (!(next >= '0' && next <= '9')) return 0;
  } else if (c == '&') {
    const int base = (next == 'H' || next == 'h') ? 16 : (next == 'O' || next == 'o') ? 8 : 0;
    if (base == 0 || p + 2 >= end) return 0;
    double value = 0;
    for (const char* q = p + 2; q < end; q++) {
      int digit = -1;
      if (*q >= '0' && *q <= '9')
        digit = *q - '0';
      else if (base == 16 && *q >= 'A' && *q <= 'F')
        digit = *q - 'A' + 10;
      else if (base == 16 && *q >= 'a' && *q <= 'f')
        digit = *q - 'a' + 10;
      if (digit < 0 || digit >= base) break;
      value = value * base + digit;
    }
    if (isinf(value)) Fail("a number beyond the range (error 6)");
    return value;
  } else if (!(c >= '0' && c <= '9')) {
    return 0;
  }
  Scan s;
  if (!ScanPlain(p, end, &s) && !ScanDecimal(p, end, &s))
    Fail("a number beyond the range (error 6)");
  /* A coordinate is always delivered as a double, whatever its form: geoshift reads
   * coordinates so, that short ones keep their value. */
  const double d = (double)s.x;
  if (isinf(d)) Fail("a number beyond the range (error 6)");
  return d;
}

/* ---- the transformation ------------------------------------------------------------- */

static double oldX, oldY, newX, newY, scaleX, scaleY, sinA, cosA;

static double Store(long double value) {
  const double d = (double)value;
  if (!isfinite(d)) Fail("a coordinate beyond the double range (error 6)");
  return d;
}

/* An answer as geoshift reads it into a double: the number's bits rounded once. Blanks
 * are skipped (an answer is taken as a plain number). */
static double Answer(const char* text) {
  char plain[256];
  size_t n = 0;
  for (; *text && n + 1 < sizeof plain; text++)
    if (*text != ' ') plain[n++] = *text;
  Scan s;
  if (!ScanDecimal(plain, plain + n, &s)) Fail("an answer is not a number");
  return Store(s.x);
}

/* ---- the picture -------------------------------------------------------------------- */

/* |v| as y times 10 to the power *decade, 1 <= y < 10. */
static long double ScaleToDecade(long double m, int* decade) {
  int e = 0;
  if (m < 1) {
    for (int i = 0; i < 9; i++)
      if (m <= small[i]) {
        m /= small[i];
        e += 256 >> i;
      }
    e = -e;
    if (m < 1 || m >= 2) {
      e--;
      m *= 10;
    }
  } else if (m >= 2) {
    for (int i = 0; i < 9; i++)
      if (m >= big[i]) {
        m /= big[i];
        e += 256 >> i;
      }
  }
  *decade = e;
  return m;
}

/* ScaleToDecade for a double from 2 to below 10^16, the magnitude of nearly every
 * coordinate: T[8] to T[1] are the exact powers, and whether the value divided so far
 * reaches the next entry is whether the double reaches the product of the entries taken
 * (the 80-bit quotients lie far closer to the exact ones than the doubles next to a power
 * of ten), so the tests are made on the double and only the divisions in 80 bits. */
static long double ScaleDoubleToDecade(double m, int* decade) {
  static const double kPower[4] = {1e8, 1e4, 1e2, 1e1};
  long double y = m;
  double reached = 1;
  int e = 0;
  for (int i = 0; i < 4; i++) {
    const double next = reached * kPower[i];
    if (m >= next) {
      y /= big[5 + i];
      e += 8 >> i;
      reached = next;
    }
  }
  *decade = e;
  return y;
}

/* n significant digits of y (1 <= y < 10), rounded half up on the next digit, into
 * digits[0..n-1] (zeros after the one that took the carry); returns how many are
 * significant (0: none) and sets *carry. */
static int MakeDigits(long double y, int n, char* digits, int* carry) {
  *carry = 0;
  if (n < 0) return 0;
  Extended e;
  e.value = y;
  const int shift = (e.bits.exponent & 0x7FFF) - 16383; /* 0 to 3 */
  int whole = (int)(e.bits.significand >> (63 - shift));
  uint64_t fraction = e.bits.significand << (shift + 1);
  if (n == 0) {
    if (whole >= 5) {
      digits[0] = 1;
      *carry = 1;
      return 1;
    }
    return 0;
  }
  digits[0] = (char)whole;
  for (int i = 1; i <= n; i++) {
    const u128 ten = (u128)fraction * 10;
    digits[i] = (char)(ten >> 64);
    fraction = (uint64_t)ten;
  }
  const int up = digits[n] >= 5;
  digits[n] = 0;
  if (up) {
    int i = n - 1;
    while (i >= 0 && digits[i] == 9) digits[i--] = 0;
    if (i < 0) {
      digits[0] = 1;
      *carry = 1;
    } else {
      digits[i]++;
    }
  }
  return n;
}

/* The general form of a value too wide for its field. */
static char* GeneralText(char* out, double v) {
  *out++ = v < 0 ? '-' : ' ';
  int e, carry;
  char digits[20];
  const long double y = ScaleToDecade(fabsl((long double)v), &e);
  int count = MakeDigits(y, 15, digits, &carry);
  while (count > 1 && digits[count - 1] == 0) count--;
  if (carry) count = 1;
  const int rounded = e + carry;
  if (rounded < 15) {
    for (int i = 0; i <= rounded; i++) *out++ = (char)('0' + (i < count ? digits[i] : 0));
    if (count > rounded + 1) {
      *out++ = '.';
      for (int i = rounded + 1; i < count; i++) *out++ = (char)('0' + digits[i]);
    }
  } else {
    *out++ = (char)('0' + digits[0]);
    if (count > 1) {
      *out++ = '.';
      for (int i = 1; i < count; i++) *out++ = (char)('0' + digits[i]);
    }
    out += sprintf(out, "E+%03d", rounded);
  }
  return out;
}

static const char kPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

static const uint64_t kTenTo[20] = {1ull,
                                    10ull,
                                    100ull,
                                    1000ull,
                                    10000ull,
                                    100000ull,
                                    1000000ull,
                                    10000000ull,
                                    100000000ull,
                                    1000000000ull,
                                    10000000000ull,
                                    100000000000ull,
                                    1000000000000ull,
                                    10000000000000ull,
                                    100000000000000ull,
                                    1000000000000000ull,
                                    10000000000000000ull,
                                    100000000000000000ull,
                                    1000000000000000000ull,
                                    10000000000000000000ull};

/* v in "####.#######": 4 positions before the point, 7 decimals.
 * With y = |v| / 10^E in [1, 10) and n = 7 + E + 1 digits down to the last decimal, the
 * digits rounded half up on the next one are floor(y 10^(n-1) + 1/2), which the exact
 * product of y's 64-bit significand with 10^(n-1) gives at once; a carry into a new
 * leading digit is then simply one digit more. The field is that integer with its point
 * seven digits from the right. */
static char* Coordinate(char* out, double v) {
  enum { kPositions = 4, kDecimals = 7 };
  if (v == 0) {
    memcpy(out, "   0.0000000", 12);
    return out + 12;
  }
  if (!isfinite(v)) {
    memcpy(out, isnan(v) ? "nan" : "inf", 3);
    return out + 3;
  }
  const int negative = v < 0;
  const int room = negative ? kPositions - 1 : kPositions;
  int e;
  const double magnitude = fabs(v);
  const long double y = magnitude >= 2 && magnitude < 1e16 ? ScaleDoubleToDecade(magnitude, &e)
                                                           : ScaleToDecade(magnitude, &e);
  if (e >= 0 && e + 1 > room) return GeneralText(out, v);
  const int n = kDecimals + e + 1;
  uint64_t digits = 0;
  if (n == 0) {
    digits = y >= 5; /* the value rounds up to one unit of the last decimal, or to 0 */
  } else if (n > 0) {
    /* y's significand from the first 8 bytes of its image, its power of two (0 to 3) from
     * comparisons (the exponent's bytes would be a load the store cannot feed). */
    uint64_t significand;
    memcpy(&significand, &y, sizeof significand);
    const int shift = (y >= 2) + (y >= 4) + (y >= 8);
    const u128 product = (u128)significand * (kTenTo[n - 1] << shift);
    digits = ((uint64_t)(product >> 62) + 1) >> 1;
  }
  if (digits >= kTenTo[room + kDecimals]) return GeneralText(out, v);
  /* Straight into the field, from the right: the decimals two at a time, the point, then
   * the whole part (at least one digit) and the sign over the blanks. */
  uint64_t whole = digits / 10000000;
  uint32_t decimals = (uint32_t)(digits - whole * 10000000);
  memcpy(out, "    .", 5);
  for (int i = 0; i < 3; i++) {
    memcpy(out + 10 - 2 * i, kPairs + 2 * (decimals % 100), 2);
    decimals /= 100;
  }
  out[5] = (char)('0' + decimals);
  char* p = out + kPositions;
  do {
    *--p = (char)('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--p = '-';
  return out + 12;
}

/* ---- the lines ---------------------------------------------------------------------- */

static int StartsNumber(int c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

/* Writes the converted point line of [p, end) to out, or returns NULL when the line is
 * not a point line. */
static char* PointLine(const char* p, const char* end, char* out) {
  while (p < end && *p == ' ') p++;
  if (p == end || !StartsNumber((unsigned char)*p)) return NULL;
  const char* blank = memchr(p, ' ', (size_t)(end - p));
  if (!blank) return NULL;
  const char* second = blank + 1;
  while (second < end && *second == ' ') second++;
  if (second == end) return NULL;
  /* Exactly two fields: nothing but blanks after the second. */
  const char* secondEnd = second;
  while (secondEnd < end && *secondEnd != ' ') secondEnd++;
  for (const char* q = secondEnd; q < end; q++)
    if (*q != ' ') return NULL;
  const double x = Store(FieldValue(p, blank));
  const double dx = Store((long double)x - oldX);
  const double dy = Store(FieldValue(second, secondEnd) - oldY);
  const double mappedX = Store(((long double)dx * cosA - (long double)dy * sinA) * scaleX + newX);
  const double mappedY = Store(((long double)dy * cosA + (long double)dx * sinA) * scaleY + newY);
  out = Coordinate(out, mappedX);
  /* The x text ends in a digit (or the letters of inf and nan): a y text that does not
   * start with a blank is kept apart from it. */
  char* const y = out;
  out = Coordinate(out, mappedY);
  if (*y != ' ') {
    memmove(y + 1, y, (size_t)(out - y));
    *y = ' ';
    out++;
  }
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

enum { kReadSize = 1 << 20, kWriteSize = 1 << 20 };

int main(int argc, char** argv) {
  if (argc != 10) {
    fprintf(stderr,
            "usage: geoshift_reference IN.mif OUT.mif OLDX OLDY NEWX NEWY ANGLE SCALEX SCALEY\n");
    return 2;
  }
  SetUpArithmetic();
  oldX = Answer(argv[3]);
  oldY = Answer(argv[4]);
  newX = Answer(argv[5]);
  newY = Answer(argv[6]);
  const double angle = Answer(argv[7]);
  scaleX = Answer(argv[8]);
  scaleY = Answer(argv[9]);
  if (scaleX <= 0) scaleX = 1;
  if (scaleY <= 0) scaleY = 1;
  /* PI_10: the double nearest 3.141592654. */
  const uint64_t pi10Bits = 0x400921FB54524550ull;
  double pi10;
  memcpy(&pi10, &pi10Bits, sizeof pi10);
  sinA = Store(sinl(((long double)pi10 * angle) / 180.0));
  cosA = Store(cosl(((long double)pi10 * angle) / 180.0));

  FILE* in = fopen(argv[1], "rb");
  if (!in) Fail(strerror(errno));
  FILE* out = fopen(argv[2], "wb");
  if (!out) Fail(strerror(errno));
  size_t capacity = 2 * kReadSize;
  char* buffer = malloc(capacity);
  char* written = malloc(kWriteSize + 256);
  if (!buffer || !written) Fail("out of memory");
  size_t held = 0, used = 0;
  int atEnd = 0;
  while (!atEnd || held > 0) {
    if (!atEnd) {
      if (capacity - held < kReadSize) {
        capacity *= 2;
        buffer = realloc(buffer, capacity);
        if (!buffer) Fail("out of memory");
      }
      const size_t got = fread(buffer + held, 1, kReadSize, in);
      held += got;
      if (got < kReadSize) atEnd = 1;
    }
    const char* p = buffer;
    const char* const stop = buffer + held;
    for (;;) {
      const char* lf = memchr(p, '\n', (size_t)(stop - p));
      if (!lf) {
        if (!atEnd || p == stop) break;
        lf = stop; /* the last line without its end */
      }
      const char* lineEnd = lf > p && lf[-1] == '\r' ? lf - 1 : lf;
      if (used + 256 > kWriteSize) {
        fwrite(written, 1, used, out);
        used = 0;
      }
      char* converted = lineEnd - p < 128 ? PointLine(p, lineEnd, written + used) : NULL;
      const char* next = lf < stop ? lf + 1 : lf;
      if (converted) {
        used = (size_t)(converted - written);
      } else {
        const size_t n = (size_t)(next - p);
        if (used + n > kWriteSize) {
          fwrite(written, 1, used, out);
          used = 0;
        }
        if (n > kWriteSize) {
          fwrite(p, 1, n, out);
        } else {
          memcpy(written + used, p, n);
          used += n;
        }
      }
      p = next;
      if (p == stop) break;
    }
    held = (size_t)(stop - p);
    memmove(buffer, p, held);
  }
  fwrite(written, 1, used, out);
  if (ferror(out) || fclose(out) != 0) Fail("the output could not be written");
  fclose(in);
  free(buffer);
  free(written);
  return 0;
}
