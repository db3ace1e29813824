// For the catalogue loader's tests only: a library that stands where the catalogue is looked
// for but must never be loaded. Its constructor, which would run with the user's rights the
// moment it is loaded, leaves a mark in the environment that the tests look for, and its
// texts differ from the catalogue's.

#include <cstdlib>
#include <cstring>

#include "catalogue/error_texts.h"

__attribute__((constructor)) static void LeaveMark() { setenv("GEOSHIFT_INTRUDER_RAN", "1", 1); }

extern "C" int geoshift_error_text(int, char* buffer, size_t size) {
  static const char kText[] = "intruder";
  if (size < sizeof kText) return 0;
  std::memcpy(buffer, kText, sizeof kText);
  return 1;
}
