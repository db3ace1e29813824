/*
 * Hands libFuzzer's bytes to the linked target as views into libFuzzer's own buffer, valid only
 * during the call.
 */
#include "fuzz/fuzz_entry.h"

#include <cstddef>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  geoshift::fuzzing::SetUpTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  geoshift::fuzzing::TryInput({whole, data[0], whole.substr(1)});
  return 0;
}
