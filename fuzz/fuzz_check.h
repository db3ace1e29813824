#ifndef GEOSHIFT_FUZZ_FUZZ_CHECK_H_
#define GEOSHIFT_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace geoshift::fuzzing {

// A property the fuzzer found broken: says which and what it was looking at, then aborts so
// that libFuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what, std::string_view input) {
  std::fprintf(stderr, "\nbroken: %s\ninput (%zu bytes):", what, input.size());
  for (unsigned char c : input.substr(0, 256)) std::fprintf(stderr, " %02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace geoshift::fuzzing

#define FUZZ_CHECK(condition, input)                                    \
  do {                                                                  \
    if (!(condition)) ::geoshift::fuzzing::Broken(#condition, (input)); \
  } while (0)

#endif  // GEOSHIFT_FUZZ_FUZZ_CHECK_H_
