#ifndef GEOSHIFT_TEXT_INT_CONVERSIONS_H_
#define GEOSHIFT_TEXT_INT_CONVERSIONS_H_

#include <cstdint>

namespace geoshift {

// The value as 16 bits; error 6 (0xE201) outside -32768..32767.
int16_t NarrowToInt16(int32_t x);

}  // namespace geoshift

#endif  // GEOSHIFT_TEXT_INT_CONVERSIONS_H_
