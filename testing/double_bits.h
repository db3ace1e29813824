#ifndef GEOSHIFT_TESTING_DOUBLE_BITS_H_
#define GEOSHIFT_TESTING_DOUBLE_BITS_H_

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace geoshift {

// A double's bits in hexadecimal ("0x3FF0000000000000"), for a mismatch to show the values
// that differ in their last bits.
inline std::string Hex(double value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIX64, std::bit_cast<uint64_t>(value));
  return text;
}

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_DOUBLE_BITS_H_
