#ifndef GEOSHIFT_CORE_ERROR_NUMBERS_H_
#define GEOSHIFT_CORE_ERROR_NUMBERS_H_

#include <cstdint>

namespace geoshift {

// The error numbers shared by every subsystem. The location codes that go with them are
// defined next to the operation that raises them.
enum ErrorNumber : uint16_t {
  kInvalidArgument = 5,  // negative count, start below 1, invalid float operation
  kOverflow = 6,         // float, integer conversion, counter, number out of range
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kTypeMismatch = 13,  // a picture field that is not numeric
  kTextTooLong = 15,   // line or text too long
  kTooManyTextOperands = 16,
  kInternalFailure = 27,  // internal failure, or a host failure of no other kind
  kNotSupported = 28,
  kChannelOutOfRange = 50,
  kWrongChannelMode = 51,
  kChannelAlreadyOpen = 52,
  kReadPastEnd = 54,
  kBadFileName = 55,
  kChannelNotOpen = 57,
  kDriveLocked = 59,
  kDeviceFault = 60,
  kNameTooLong = 61,
  kFileNotFound = 63,
  kFileExists = 64,
  kTooManyFiles = 66,
  kDiskFull = 67,
  kBadMedium = 71,
  kNoSuchDrive = 72,
  kWriteProtected = 73,
  kAccessRefused = 75,
  kTextStoreFull = 82,
  kNoMemoryForItem = 89,
  kInterruption = 98,  // shown as the interruption, not as an error
  kNoConsole = 1000,
  kNotAConsole = 1002,
  kConsoleNoLineInput = 1006,
};

// A location code names the operation that failed (high byte, recorded as FUNC) and the
// check within it (low byte, recorded as INFO).
using LocationCode = uint16_t;
constexpr LocationCode MakeLocation(uint8_t func, uint8_t info) {
  return static_cast<LocationCode>(func << 8 | info);
}

}  // namespace geoshift

#endif  // GEOSHIFT_CORE_ERROR_NUMBERS_H_
