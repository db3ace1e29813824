#include "core/error_record.h"

#include <cstdio>

#include "core/run_state.h"
#include "host/charset.h"
#include "host/clock.h"
#include "host/settings_store.h"

namespace geoshift {
namespace {

int lastHostError = 0;

}  // namespace

// The record is a text file for people to read with ordinary tools, so its texts are
// stored in UTF-8, as every other text file of the user's configuration; the program's
// own code page 932 stays inside the program. Bytes that are not code page 932 are kept.
// See docs/behaviour.md, "The error record is a private text file".
std::string RecordText(std::string_view cp932) {
  return Cp932ToUtf8(cp932).value_or(std::string(cp932));
}

void RecordHostError(int hostError) {
  lastHostError = hostError;
  if (!TheRunState().running) return;
  UpdateSettingsFile(kErrorRecordFile, {{"APIERR", std::to_string(hostError)}});
}

int LastHostError() { return lastHostError; }

std::string FormatRecordTime(int year, int month, int day, int hour, int minute, int second) {
  char text[64];
  std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return text;
}

void WriteErrorRecord(std::string_view module, uint16_t statement, uint16_t error,
                      LocationCode location) {
  LocalDateTime now = LocalNow();
  UpdateSettingsFile(kErrorRecordFile,
                     {
                         {"MODL", RecordText(module)},
                         {"LINE", std::to_string(statement)},
                         {"CODE", std::to_string(error)},
                         {"FUNC", std::to_string(location >> 8)},
                         {"INFO", std::to_string(location & 0xFF)},
                         {"TIME", FormatRecordTime(now.year, now.month, now.day, now.hour,
                                                   now.minute, now.second)},
                         {"MODE", RecordText(kRecordModeCp932)},
                         {"RTL", std::string(kRuntimeVersion)},
                     });
}

}  // namespace geoshift
