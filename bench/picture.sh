#!/usr/bin/env bash
# Times the picture of a map's move (--svg) against the conversion it draws, on a generated
# map (bench/make_map.py: regions of 1 000 points with the other kinds riding along):
#   the conversion alone, geoshift -q --jobs 1 --angle=30 map;
#   the conversion and its picture, the same with --svg map.svg;
# in rounds of one run of each in turn, every run on one processor (--cpu, default 0), so that
# the machine's drift and a processor of another speed do not read as the difference; then the
# same two runs with the default workers (no --jobs: the conversion and the picture on every
# processor), unpinned. The picture's time is the second less the first (median of the rounds'
# differences), with the goal that it is less than the conversion's, for both; beside it the
# picture's size (goal under 5 MB), its path elements and the most nodes one holds.
# With --baseline BINARY (another build of geoshift, such as main's), that build's conversion
# is timed in the same rounds too: the conversion without --svg should take the same time
# (goal within 1.5 %).
#
# Usage: bench/picture.sh [--points N] [--runs N] [--build DIR] [--cpu N | --no-pin]
#                         [--baseline BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

points=1000000
runs=7
build="$top/build"
cpu=0
baseline=
while [ $# -gt 0 ]; do
  case "$1" in
    --points) points=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --no-pin) cpu=; shift ;;
    --baseline) baseline=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

echo "building geoshift in $build ..." >&2
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target geoshift >/dev/null
geoshift="$build/bin/geoshift"

pin=(env)
[ -n "$cpu" ] && command -v taskset >/dev/null && pin=(taskset -c "$cpu")

work=$(mktemp -d /tmp/geoshift-picture.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
python3 bench/make_map.py --points "$points" --per-region 1000 --decimals 6 "$work/map.mif" \
  2>/dev/null
sync

# run COMMAND...: one run in the work folder, pinned; prints its wall time in ms.
run() {
  local start end
  start=$(date +%s%N)
  (cd "$work" && "${pin[@]}" "$@" >/dev/null 2>&1) || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e6 }'
}
# unpinned COMMAND...: the same on every processor.
unpinned() {
  local pin=(env)
  run "$@"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

plain=() drawn=() pictures=() ratios=() bases=() baseRatios=()
plainAll=() drawnAll=() picturesAll=() ratiosAll=()
for ((round = 0; round < runs; round++)); do
  rm -f "$work/map_new.mif"
  c=$(run "$geoshift" -q --jobs 1 --angle=30 map)
  rm -f "$work/map_new.mif" "$work/map.svg"
  d=$(run "$geoshift" -q --jobs 1 --angle=30 --svg map.svg map)
  p=$(awk -v d="$d" -v c="$c" 'BEGIN { printf "%.1f", d - c }')
  plain+=("$c") drawn+=("$d") pictures+=("$p")
  ratios+=("$(awk -v p="$p" -v c="$c" 'BEGIN { printf "%.3f", p / c }')")
  rm -f "$work/map_new.mif"
  ca=$(unpinned "$geoshift" -q --angle=30 map)
  rm -f "$work/map_new.mif" "$work/map.svg"
  da=$(unpinned "$geoshift" -q --angle=30 --svg map.svg map)
  pa=$(awk -v d="$da" -v c="$ca" 'BEGIN { printf "%.1f", d - c }')
  plainAll+=("$ca") drawnAll+=("$da") picturesAll+=("$pa")
  ratiosAll+=("$(awk -v p="$pa" -v c="$ca" 'BEGIN { printf "%.3f", p / c }')")
  if [ -n "$baseline" ]; then
    rm -f "$work/map_new.mif"
    b=$(run "$baseline" -q --jobs 1 --angle=30 map)
    bases+=("$b")
    baseRatios+=("$(awk -v c="$c" -v b="$b" 'BEGIN { printf "%.4f", c / b }')")
  fi
done

size=$(stat -c %s "$work/map.svg")
elements=$(grep -c '<path' "$work/map.svg")
mostNodes=$(grep -o ' d="[^"]*"' "$work/map.svg" | awk '{ n = gsub(/[0-9]+/, "&"); if (n > m) m = n } END { print int(m / 2) }')
echo "$(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg); map of $points points in regions" \
  "($(awk -v b="$(stat -c %s "$work/map.mif")" 'BEGIN { printf "%.1f MB", b / 1e6 }')), $runs rounds," \
  "${cpu:+pinned to processor $cpu}"
echo "conversion alone (--jobs 1):        $(median "${plain[@]}") ms"
echo "conversion and picture (--svg):     $(median "${drawn[@]}") ms"
echo "the picture:                        $(median "${pictures[@]}") ms," \
  "$(median "${ratios[@]}") x the conversion's time (goal below 1; median of the rounds)"
echo "conversion alone (default workers): $(median "${plainAll[@]}") ms (unpinned)"
echo "conversion and picture (--svg):     $(median "${drawnAll[@]}") ms"
echo "the picture:                        $(median "${picturesAll[@]}") ms," \
  "$(median "${ratiosAll[@]}") x the conversion's time (goal below 1; median of the rounds)"
echo "the picture's file:                 $(awk -v b="$size" 'BEGIN { printf "%.2f MB", b / 1e6 }')" \
  "(goal under 5 MB), $elements path elements, at most $mostNodes nodes in one"
if [ -n "$baseline" ]; then
  echo "the baseline's conversion:          $(median "${bases[@]}") ms; this build's takes" \
    "$(median "${baseRatios[@]}") x its time (goal within 1.5 %; median of the rounds)"
fi
