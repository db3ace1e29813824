#ifndef GEOSHIFT_DRIVER_FIELD_CUTTER_H_
#define GEOSHIFT_DRIVER_FIELD_CUTTER_H_

#include <cstdint>
#include <string>

namespace geoshift {

// Takes one blank-terminated field off the front of s (leading blanks dropped, the field
// returned with its blank); the last field is returned whole and stays in s.
std::string DATA_KIRIDASHI(std::string& s);

// A count: x rounded to the nearest integer, halves to even; error 6 outside 32 bits.
int32_t toCount(long double x);

}  // namespace geoshift

#endif  // GEOSHIFT_DRIVER_FIELD_CUTTER_H_
