#ifndef GEOSHIFT_FUZZ_FUZZ_ENTRY_H_
#define GEOSHIFT_FUZZ_FUZZ_ENTRY_H_

// The one entry of every fuzz target (fuzz_entry.cpp): libFuzzer's two functions, written
// once. A target defines SetUpTarget and TryInput in its own file.

#include <cstdint>
#include <string_view>

namespace geoshift::fuzzing {

// One input of a target: its first byte chooses among the target's variants, and the rest
// is what the chosen variant works on. A broken check reports the whole input.
struct FuzzInput {
  std::string_view whole;
  uint8_t choice;
  std::string_view rest;
};

// Once per process, before the first input.
void SetUpTarget();

// One input; an empty input is never handed over, as it has no choice byte.
void TryInput(const FuzzInput& input);

}  // namespace geoshift::fuzzing

#endif  // GEOSHIFT_FUZZ_FUZZ_ENTRY_H_
