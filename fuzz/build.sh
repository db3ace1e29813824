#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: fuzz/build.sh [build folder, default build-fuzz]
# Installs clang and its fuzzer runtime when they are missing (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
GEOSHIFT_WITH_FUZZ=1 scripts/install-deps
build=${1:-build-fuzz}
cmake -S . -B "$build" -DGEOSHIFT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets
