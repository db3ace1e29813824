#ifndef GEOSHIFT_CORE_ERROR_RECORD_H_
#define GEOSHIFT_CORE_ERROR_RECORD_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error_numbers.h"

namespace geoshift {

// The error record: the most recent error of any run, kept in the user's settings store
// so that it can be looked at after the window has gone.

// The version text recorded as RTL (and XRTL): fixed, 16 characters.
inline constexpr std::string_view kRuntimeVersion = "GEOSHIFT RT 1.00";
static_assert(kRuntimeVersion.size() == 16);
// The MODE (and XMODE) text, code page 932: 独立型, a program that stands alone.
inline constexpr std::string_view kRecordModeCp932 = "\x93\xc6\x97\xa7\x8c^";

// Writes the host's own error value (errno) as APIERR into the error record, when a host
// failure is translated into an error number. Outside a run (a unit test of one piece)
// the value is only kept for LastHostError, so that tests never touch the user's store.
void RecordHostError(int hostError);
int LastHostError();

// The values of one error report: MODL, LINE, CODE, FUNC, INFO, TIME, MODE, RTL. A record
// that cannot be written is skipped; the report goes on.
void WriteErrorRecord(std::string_view module, uint16_t statement, uint16_t error,
                      LocationCode location);

// A code page 932 text as the record stores it (UTF-8).
std::string RecordText(std::string_view cp932);

// The date and time as TIME holds it.
std::string FormatRecordTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace geoshift

#endif  // GEOSHIFT_CORE_ERROR_RECORD_H_
