#!/usr/bin/env bash
# Runs the fuzz targets side by side, each for the given time, and says how many inputs each
# ran and what it found.
# Usage: fuzz/run.sh [seconds per target, default 600] [processes per target, default 1]
#                    [target ...]   (number_parse picture line_reading conversion
#                    move_drawing)
# Seeds come from the sample map, the test fixtures and fuzz/seeds/<target>; the corpus grows in
# build-fuzz/corpus/<target>, findings (crash-*, timeout-*, oom-*, leak-*) land in
# build-fuzz/findings/<target>, logs in build-fuzz/logs/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(number_parse picture line_reading conversion move_drawing)

build=build-fuzz
fuzz/build.sh "$build" >/dev/null
top=$PWD/$build
maps=(examples/*.mif tests/fixtures/*)

# Seeds: each target's input layout around the maps and the numbers they hold.
make_seeds() {
  local target=$1 dir=$top/seeds/$1
  rm -rf "$dir"; mkdir -p "$dir"
  cp fuzz/seeds/"$target"/* "$dir"/
  local n=0 map
  case $target in
    number_parse)
      # Request byte 0 (any type) or 4 (Double), then a field of a map.
      cat "${maps[@]}" | tr -s ' \t\r\n,()' '\n\n\n\n\n\n\n' |
        grep -a . | sort -u | head -500 | while IFS= read -r field; do
          n=$((n + 1))
          printf '\0%s' "$field" >"$dir/any-$n"
          printf '\4%s' "$field" >"$dir/double-$n"
        done ;;
    picture)
      # An odd first byte: the number as text.
      cat "${maps[@]}" | tr -s ' \t\r\n,()' '\n\n\n\n\n\n\n' |
        grep -a '^[-+.0-9]' | sort -u | head -500 | while IFS= read -r field; do
          n=$((n + 1))
          printf '\1%s' "$field" >"$dir/text-$n"
        done ;;
    line_reading)
      # No pieces, and the pieces 1, 16 and 256.
      for map in "${maps[@]}"; do
        n=$((n + 1))
        { printf '\0'; cat "$map"; } >"$dir/whole-$n"
        { printf '\3\0\17\377'; cat "$map"; } >"$dir/pieces-$n"
      done
      # A line of the most bytes a line holds, then one of a byte more.
      { printf '\0'; head -c 32767 /dev/zero | tr '\0' a; printf '\r\n'
        head -c 32768 /dev/zero | tr '\0' b; } >"$dir/longest-lines" ;;
    move_drawing)
      # Each map as the map and as its new map, with and without every kind moved.
      for map in "${maps[@]}"; do
        n=$((n + 1))
        { printf '\0'; cat "$map"; printf '\32'; cat "$map"; } >"$dir/seven-$n"
        { printf '\1'; cat "$map"; } >"$dir/every-$n"
      done ;;
    conversion)
      # Each of the four answer sets.
      for map in "${maps[@]}"; do
        n=$((n + 1))
        for answers in 0 1 2 3; do
          { printf "\\$answers"; cat "$map"; } >"$dir/answers$answers-$n"
        done
      done ;;
  esac
}

max_len() {
  case $1 in
    number_parse) echo 512 ;;
    picture) echo 64 ;;
    line_reading) echo 70000 ;;  # room for a line past the 32 767-byte limit
    conversion) echo 16384 ;;
  esac
}

for target in "${targets[@]}"; do
  make_seeds "$target"
  mkdir -p "$top/corpus/$target" "$top/findings/$target" "$top/logs/$target"
  (
    cd "$top/logs/$target"
    rm -f fuzz-*.log
    "$top/fuzz/${target}_fuzz" "$top/corpus/$target" "$top/seeds/$target" \
      -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 -jobs="$jobs" -workers="$jobs" \
      -artifact_prefix="$top/findings/$target/" >/dev/null 2>&1 || true
  ) &
done
wait

for target in "${targets[@]}"; do
  logs=("$top/logs/$target"/fuzz-*.log)
  runs=$(cat "${logs[@]}" 2>/dev/null | awk '/stat::number_of_executed_units/ {s += $NF} END {print s + 0}')
  found=$(find "$top/findings/$target" -type f | wc -l)
  printf '%-14s %12s executions  %3s findings\n' "$target" "$runs" "$found"
done
