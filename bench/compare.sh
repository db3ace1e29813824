#!/usr/bin/env bash
# Times geoshift on a large generated map beside its peers, all in one run on one map:
#   geoshift through the stream host (answers piped in), and through the terminal host
#   (under tmux, on a pseudo-terminal); cat into a new file (the I/O floor); a small mawk
#   program doing the same affine transformation on the two-number lines; ogr2ogr with an
#   equivalent PROJ affine pipeline writing MIF, where GDAL is installed (as root the
#   script installs gdal-bin, mawk, time and tmux when they are missing).
# Beside them the lean reference program (bench/reference.c: the point lines alone, with the
# same exact rules and byte-identical point lines, held so by the tests): how far geoshift's
# one worker is from what the rules cost; and geoshift with the README's answers, a pure
# shift.
# Then the copy path: a style-heavy map (small regions, each with its Pen, Brush and Center
# line, and rectangles: about 86 % of the lines copied unchanged) and a long-line map (2 KB
# lines), each beside cat, as lines and copied lines a second and MB/s.
# Then geoshift alone on a map ten times larger: whether time grows linearly with the size
# and peak memory stays the same; and that map against cat into a file on the same disk,
# with one worker and in chunks on every processor.
# Then every map shape (regions of 1 000, 5 000 and 50 000 points and one region of all the
# points, ten times the first map's points each, multipoints of 50 000 points moved with
# --all-objects, and the style-heavy and long-line maps) on all processors, on two (taskset -c 0,1) and with --jobs 1, beside cat into a file: the
# times, the processor time (user and system, every process of the run) and peak memory,
# and the ratios of the goals (all processors at most 2 x cat; two processors at least 1.7 x
# faster than --jobs 1; processor time at most 1.3 x that of --jobs 1).
# Last, a batch of copies of the first map on the command line, with --jobs equal to the
# processors against one after another (--jobs 1).
#
# Usage: bench/compare.sh [--points N] [--per-region N] [--decimals N] [--runs N]
#                         [--no-copy-maps] [--no-large] [--no-shapes] [--no-install]
#                         [--build DIR] [--cpu N | --no-pin] [--batch N | --no-batch]
# The tools run in --runs rounds (default 5) of one run each; each time is the median of
# its runs and each ratio the median of the rounds' ratios (3 pairs with the large map).
# Peak memory is the largest maximum resident set size of the runs (/usr/bin/time -v).
# The maps are written to a temporary folder that is removed at the end. Every timed
# command runs on one processor (--cpu, default 0): on a virtual machine the processors
# can differ in speed by half, and a run that lands on another one than the last would
# move its figure by that much. The batch (--batch copies, default 64) is the exception: it
# is about using every processor, so its runs are not pinned.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

points=1000000
perRegion=1000
decimals=6
runs=5
large=1
shapes=1
copyMaps=1
batch=64
install=1
build="$top/build"
cpu=0
while [ $# -gt 0 ]; do
  case "$1" in
    --points) points=$2; shift 2 ;;
    --per-region) perRegion=$2; shift 2 ;;
    --decimals) decimals=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --no-large) large=0; shift ;;
    --no-shapes) shapes=0; shift ;;
    --no-copy-maps) copyMaps=0; shift ;;
    --batch) batch=$2; shift 2 ;;
    --no-batch) batch=0; shift ;;
    --no-install) install=0; shift ;;
    --build) build=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --no-pin) cpu=; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

# --- tools -------------------------------------------------------------------------------
need=()
command -v mawk >/dev/null || need+=(mawk)
[ -x /usr/bin/time ] || need+=(time)
command -v tmux >/dev/null || need+=(tmux)
command -v ogr2ogr >/dev/null || need+=(gdal-bin)
if [ ${#need[@]} -gt 0 ] && [ "$install" = 1 ] && [ "$(id -u)" = 0 ]; then
  echo "installing ${need[*]} ..." >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null && apt-get install -y -qq "${need[@]}" >/dev/null ||
    echo "could not install ${need[*]}" >&2
fi
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 1; }

pin=(env)
if [ -n "$cpu" ]; then
  if command -v taskset >/dev/null; then
    pin=(taskset -c "$cpu")
  else
    echo "taskset is missing (Debian package util-linux): the runs are not pinned" >&2
  fi
fi

echo "building geoshift in $build ..." >&2
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target geoshift geoshift_reference >/dev/null
geoshift="$build/bin/geoshift"
reference="$build/geoshift_reference"

work=$(mktemp -d /tmp/geoshift-bench.XXXXXX)
# A tmux server of the script's own, so nothing else using tmux meets its session.
tmuxCmd=(tmux -L "geoshift-bench-$$" -f /dev/null)
trap '"${tmuxCmd[@]}" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# Every run of geoshift is one worker's (a map of 8 MiB or more would otherwise be converted
# in chunks on every processor, here all pinned to one), except the run of the large map on
# every processor, which uses a settings store of its own.
mkdir -p "$work/config/geoshift" "$work/config-all/geoshift"
printf 'ConversionJobs=1\n' > "$work/config/geoshift/settings"
chmod 700 "$work/config/geoshift" "$work/config-all/geoshift"
export XDG_CONFIG_HOME="$work/config"

# The transformation of every run: reference points at the origin, 30 degrees, scales 1.
answers='map\n0\n0\n0\n0\n30\n1\n1\n'
numbers='0 0 0 0 30 1 1'
# The README's answers: a shift by 0.0032 degrees west and north, no turn, scales 1.
shiftAnswers='map\n0\n0\n-0.0032\n0.0032\n0\n1\n1\n'
cosA=$(awk 'BEGIN { printf "%.17g", cos(3.141592654 * 30 / 180) }')
sinA=$(awk 'BEGIN { printf "%.17g", sin(3.141592654 * 30 / 180) }')

# --- measuring ---------------------------------------------------------------------------
# run_timed CLEANUP COMMAND: runs COMMAND in the work folder --runs times after CLEANUP;
# sets ms (median wall time in milliseconds) and rss (largest peak resident set, KiB).
run_timed() {
  local cleanup=$1 command=$2 n=${3:-$runs} times=() peak=0 i start end kib
  for ((i = 0; i < n; i++)); do
    (cd "$work" && eval "$cleanup")
    start=$(date +%s%N)
    (cd "$work" && "${pin[@]}" /usr/bin/time -f '%M' -o "$work/rss" bash -c "$command") >/dev/null 2>&1 ||
      { echo "failed: $command" >&2; return 1; }
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
    kib=$(tail -1 "$work/rss")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  ms=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }')
  rss=$peak
}

# The terminal host: geoshift in an 80x24 tmux window, answered question by question; the
# time runs from the last answer (when tmux is asked to type it) to the end of the program.
run_terminal() {
  local n=${1:-$runs} times=() i start end
  for ((i = 0; i < n; i++)); do
    # The new map's table too: one left by the run before stops the dialogue at its key.
    rm -f "$work/map_new.mif" "$work/map_new.mid"
    "${tmuxCmd[@]}" new-session -d -s bench -x 80 -y 24 \
      "cd '$work' && ${pin[*]} '$geoshift'; date +%s%N > '$work/ended'; tmux wait-for -S bench-done"
    # Each answer once its question shows (keys typed ahead of a question may be dropped,
    # as the console does); the time runs from the last answer.
    local k=0
    for a in map 0 0 0 0 30 1 1; do
      k=$((k + 1))
      until [ "$("${tmuxCmd[@]}" capture-pane -p -t bench 2>/dev/null | grep -o '?' | wc -l)" -ge "$k" ]; do
        sleep 0.02
      done
      [ "$k" = 8 ] && start=$(date +%s%N)
      "${tmuxCmd[@]}" send-keys -t bench "$a" Enter
    done
    if ! timeout 600 "${tmuxCmd[@]}" wait-for bench-done; then
      echo "the terminal run did not end" >&2
      "${tmuxCmd[@]}" kill-server 2>/dev/null || true
      ms=
      return 1
    fi
    # The end as the program's window saw it, not when tmux passes the news on (that
    # takes a tmux client of its own, some milliseconds).
    end=$(cat "$work/ended")
    times+=($(((end - start) / 1000)))
    "${tmuxCmd[@]}" kill-session -t bench 2>/dev/null || true
  done
  ms=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }')
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
rate() { awk -v n="$1" -v ms="$2" 'BEGIN { printf "%.2f M points/s", n / ms / 1000 }'; }
mlines() { awk -v n="$1" -v ms="$2" 'BEGIN { printf "%.2f M", n / ms / 1000 }'; }
mbs() { awk -v b="$1" -v ms="$2" 'BEGIN { printf "%.0f MB/s", b / ms / 1000 }'; }

# --- the map -----------------------------------------------------------------------------
echo "writing a map of $points points, $perRegion per region, $decimals decimals ..." >&2
python3 bench/make_map.py --points "$points" --per-region "$perRegion" --decimals "$decimals" \
  --mid "$work/map.mif" 2>"$work/made"
sync
total=$(awk 'NR == 1 { print $2 + $6 }' "$work/made")
bytes=$(stat -c %s "$work/map.mif")
echo
echo "map: $total points ($points in regions), $(awk -v b="$bytes" 'BEGIN { printf "%.1f MB", b / 1e6 }'), $decimals decimals"
echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), load $(cut -d' ' -f1-3 /proc/loadavg);" \
  "$([ "${pin[0]}" = taskset ] && echo "every run on CPU $cpu" || echo "runs not pinned")"
echo

# Every command runs under a shell of its own; the time that shell takes to start and end
# is measured first and taken off every figure.
run_timed ':' 'true'
shellMs=$ms
less_shell() { awk -v t="$1" -v s="$shellMs" 'BEGIN { printf "%.1f", (t > s ? t - s : 0.1) }'; }

# The tools a run of each in turn, round after round, so that the machine's drift over the
# script (a shared machine's speed can change by a third from one minute to the next) does
# not read as a difference between them: each time is the median of its runs, and each
# ratio the median of the rounds' ratios to geoshift's run of the same round.
haveTmux=0 haveMawk=0 haveOgr=0
command -v tmux >/dev/null && haveTmux=1
command -v mawk >/dev/null && haveMawk=1
command -v ogr2ogr >/dev/null && haveOgr=1
pipeline="+proj=pipeline +step +proj=affine +xoff=0 +yoff=0 +s11=$cosA +s12=-$sinA +s21=$sinA +s22=$cosA"
gsTimes=() catTimes=() mawkTimes=() ogrTimes=() terminalTimes=() refTimes=() shiftTimes=()
catRatios=() mawkRatios=() ogrRatios=() terminalRatios=() refRatios=() shiftRatios=()
gsRss=0 catRss=0 mawkRss=0 ogrRss=0 refRss=0 shiftRss=0
for ((round = 0; round < runs; round++)); do
  run_timed 'rm -f map_new.mif map_new.mid' "printf '$answers' | '$geoshift'" 1
  gs=$(less_shell "$ms"); gsTimes+=("$gs"); [ "$rss" -gt "$gsRss" ] && gsRss=$rss
  run_timed 'rm -f reference.mif' "'$reference' map.mif reference.mif $numbers" 1
  t=$(less_shell "$ms"); refTimes+=("$t"); refRatios+=("$(ratio "$t" "$gs")"); [ "$rss" -gt "$refRss" ] && refRss=$rss
  run_timed 'rm -f map_new.mif map_new.mid' "printf '$shiftAnswers' | '$geoshift'" 1
  t=$(less_shell "$ms"); shiftTimes+=("$t"); shiftRatios+=("$(ratio "$t" "$gs")"); [ "$rss" -gt "$shiftRss" ] && shiftRss=$rss
  if [ "$haveTmux" = 1 ]; then
    if run_terminal 1; then
      terminalTimes+=("$ms"); terminalRatios+=("$(ratio "$ms" "$gs")")
    else
      haveTmux=0
    fi
  fi
  run_timed 'rm -f copy.mif' 'cat map.mif > copy.mif' 1
  t=$(less_shell "$ms"); catTimes+=("$t"); catRatios+=("$(ratio "$t" "$gs")"); [ "$rss" -gt "$catRss" ] && catRss=$rss
  if [ "$haveMawk" = 1 ]; then
    run_timed 'rm -f mawk.mif' "mawk -v c=$cosA -v s=$sinA 'BEGIN { RS = \"\\r\\n\"; ORS = \"\\r\\n\" }
      NF == 2 && \$1 + 0 == \$1 && \$2 + 0 == \$2 {
        printf \"%12.7f%12.7f\\r\\n\", \$1 * c - \$2 * s, \$1 * s + \$2 * c; next }
      { print }' map.mif > mawk.mif" 1
    t=$(less_shell "$ms"); mawkTimes+=("$t"); mawkRatios+=("$(ratio "$t" "$gs")"); [ "$rss" -gt "$mawkRss" ] && mawkRss=$rss
  fi
  if [ "$haveOgr" = 1 ]; then
    if run_timed 'rm -rf ogr && mkdir ogr' \
      "ogr2ogr -f 'MapInfo File' -s_srs EPSG:4326 -t_srs EPSG:4326 -ct '$pipeline' ogr/map.mif map.mif" 1; then
      t=$(less_shell "$ms"); ogrTimes+=("$t"); ogrRatios+=("$(ratio "$t" "$gs")"); [ "$rss" -gt "$ogrRss" ] && ogrRss=$rss
    else
      haveOgr=0
    fi
  fi
done
gsMs=$(median "${gsTimes[@]}")
results=("geoshift (stream host)|$gsMs|1.00|$gsRss")
results+=("lean reference, point lines|$(median "${refTimes[@]}")|$(median "${refRatios[@]}")|$refRss")
results+=("geoshift, the README's shift|$(median "${shiftTimes[@]}")|$(median "${shiftRatios[@]}")|$shiftRss")
results+=("cat (I/O floor)|$(median "${catTimes[@]}")|$(median "${catRatios[@]}")|$catRss")
mawkMs= ogrMs= tmuxMs=
if [ "$haveMawk" = 1 ]; then
  mawkMs=$(median "${mawkTimes[@]}")
  results+=("mawk affine on point lines|$mawkMs|$(median "${mawkRatios[@]}")|$mawkRss")
fi
if [ "$haveOgr" = 1 ]; then
  ogrMs=$(median "${ogrTimes[@]}")
  results+=("ogr2ogr PROJ affine to MIF|$ogrMs|$(median "${ogrRatios[@]}")|$ogrRss")
fi
if [ "$haveTmux" = 1 ]; then
  tmuxMs=$(median "${terminalTimes[@]}")
  tmuxRatio=$(median "${terminalRatios[@]}")
fi

printf '%-30s %12s %12s %16s %12s\n' tool "time (ms)" "geoshift is" "points/s" "peak memory"
for r in "${results[@]}"; do
  IFS='|' read -r name t x k <<<"$r"
  printf '%-30s %12s %11sx %16s %12s\n' "$name" "$t" "$x" "$(rate "$total" "$t")" "$(mib "$k")"
done
[ -n "$mawkMs" ] || echo "mawk: not installed, no figure"
[ -n "$ogrMs" ] || echo "ogr2ogr: not installed or failed (Debian package gdal-bin), no figure"
echo "('geoshift is' = the tool's time / geoshift's time in the same round, the median of $runs"
echo " rounds of a run of each tool in turn: how many times faster geoshift is;"
echo " every time is less the $shellMs ms a shell takes to start and end)"
oneWorker=$(awk -v r="$(median "${refRatios[@]}")" 'BEGIN { printf "%.2f", 1 / r }')
echo "one worker: geoshift takes $oneWorker x the time of the lean reference program" \
  "(the point lines alone with the same rules; median of the rounds)"
echo
if [ -n "$tmuxMs" ]; then
  echo "terminal host (tmux, from the last answer to the end): $tmuxMs ms;" \
    "$tmuxRatio x the stream host (median of the rounds' ratios)"
else
  echo "terminal host: tmux not installed, no figure"
fi

# copy_map LABEL MAKE_MAP_OPTIONS...: writes a map mostly of copied lines and times it in rounds
# beside cat; prints its lines and copied lines a second and its MB/s.
copy_map() {
  local label=$1 lines copied bytes gsList=() catList=() ratios=() gsT catT
  shift
  python3 bench/make_map.py "$@" --decimals "$decimals" "$work/copy_map.mif" 2>"$work/made"
  sync
  read -r lines copied bytes < <(awk 'NR == 2 { print $2, $4, $6 }' "$work/made")
  for ((round = 0; round < runs; round++)); do
    run_timed 'rm -f copy_map_new.mif' "printf '${answers/map/copy_map}' | '$geoshift'" 1
    gsT=$(less_shell "$ms"); gsList+=("$gsT")
    run_timed 'rm -f copy.mif' 'cat copy_map.mif > copy.mif' 1
    catT=$(less_shell "$ms"); catList+=("$catT"); ratios+=("$(ratio "$gsT" "$catT")")
  done
  gsT=$(median "${gsList[@]}") catT=$(median "${catList[@]}")
  printf '%-30s %10s lines, %5.1f %% copied, %6.1f MB\n' "$label" "$lines" \
    "$(awk -v c="$copied" -v l="$lines" 'BEGIN { print 100 * c / l }')" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
  printf '  %-28s %9s ms %12s lines/s %12s copied lines/s %12s\n' geoshift "$gsT" \
    "$(mlines "$lines" "$gsT")" "$(mlines "$copied" "$gsT")" "$(mbs "$bytes" "$gsT")"
  printf '  %-28s %9s ms %12s lines/s %27s %12s\n' "cat" "$catT" "$(mlines "$lines" "$catT")" "" \
    "$(mbs "$bytes" "$catT")"
  echo "  geoshift takes $(median "${ratios[@]}") x the time of cat (median of the rounds)"
  rm -f "$work/copy_map.mif" "$work/copy_map_new.mif" "$work/copy.mif"
}

if [ "$copyMaps" = 1 ]; then
  echo
  echo "the copy path (copied lines/s: the map's copied lines over the whole run's time):"
  echo "writing a style-heavy map ..." >&2
  copy_map "style-heavy map" --kind styles --points $((points / 20)) --per-region 1 --rects 5
  echo "writing a long-line map ..." >&2
  copy_map "long-line map (2 KB lines)" --kind long --points $((points / 50)) --per-region 2 \
    --long-lines 5 --line-length 2048
fi

if [ "$large" = 1 ]; then
  echo
  echo "writing a map ten times larger ..." >&2
  rm -f "$work/copy.mif" "$work/mawk.mif" "$work/map.mid"
  rm -rf "$work/ogr"
  python3 bench/make_map.py --points $((points * 10)) --per-region "$perRegion" \
    --decimals "$decimals" "$work/big.mif" 2>"$work/made"
  # The new map's pages reach the disk now, not while geoshift reads it.
  sync
  bigTotal=$(awk 'NR == 1 { print $2 + $6 }' "$work/made")
  # The two maps a run of each in turn, so that the machine's drift over the script does
  # not read as growth: the figures are the medians of the pairs' ratios.
  bigTimes=() timeRatios=() memoryRatios=() bigPeak=0 bigCatTimes=() catBigRatios=()
  for ((p = 0; p < 3; p++)); do
    run_timed 'rm -f map_new.mif map_new.mid' "printf '$answers' | '$geoshift'" 1
    smallMs=$(less_shell "$ms") smallRss=$rss
    run_timed 'rm -f big_new.mif' "printf '${answers/map/big}' | '$geoshift'" 1
    bigMs=$(less_shell "$ms")
    [ "$rss" -gt "$bigPeak" ] && bigPeak=$rss
    bigTimes+=("$bigMs")
    timeRatios+=("$(ratio "$bigMs" "$smallMs")")
    memoryRatios+=("$(ratio "$rss" "$smallRss")")
    # cat of the same map into a new file beside it, on the same disk.
    run_timed 'rm -f big_copy.mif' 'cat big.mif > big_copy.mif' 1
    t=$(less_shell "$ms"); bigCatTimes+=("$t"); catBigRatios+=("$(ratio "$bigMs" "$t")")
    rm -f "$work/big_copy.mif"
  done
  ms=$(median "${bigTimes[@]}")
  echo "ten times larger ($bigTotal points, $(awk -v b="$(stat -c %s "$work/big.mif")" 'BEGIN { printf "%.1f MB", b / 1e6 }')):" \
    "$ms ms ($(rate "$bigTotal" "$ms")), peak memory $(mib "$bigPeak");" \
    "$(median "${timeRatios[@]}") x the time and $(median "${memoryRatios[@]}") x the memory" \
    "of the first map (medians of 3 runs of each in turn)"
  echo "the same map with cat into a file on the same disk: $(median "${bigCatTimes[@]}") ms;" \
    "geoshift takes $(median "${catBigRatios[@]}") x the time of cat (median of the 3 pairs)"
  # The same map in chunks on every processor (unpinned), against cat in the same rounds.
  allTimes=() allCatTimes=() allRatios=() allPeak=0
  savedPin=("${pin[@]}")
  pin=(env)
  for ((p = 0; p < runs; p++)); do
    run_timed 'rm -f big_new.mif' \
      "printf '${answers/map/big}' | XDG_CONFIG_HOME='$work/config-all' '$geoshift'" 1
    allMs=$(less_shell "$ms")
    [ "$rss" -gt "$allPeak" ] && allPeak=$rss
    run_timed 'rm -f big_copy.mif' 'cat big.mif > big_copy.mif' 1
    t=$(less_shell "$ms")
    allTimes+=("$allMs"); allCatTimes+=("$t"); allRatios+=("$(ratio "$allMs" "$t")")
    rm -f "$work/big_copy.mif"
  done
  pin=("${savedPin[@]}")
  echo "the same map on all $(nproc) processors: $(median "${allTimes[@]}") ms" \
    "($(rate "$bigTotal" "$(median "${allTimes[@]}")")), peak memory of the main process" \
    "$(mib "$allPeak"); cat into a file $(median "${allCatTimes[@]}") ms; geoshift takes" \
    "$(median "${allRatios[@]}") x the time of cat (median of $runs pairs)"
fi

# run_shape PREFIX COMMAND: one run of COMMAND in the work folder under PREFIX (env, or a
# taskset), with the settings store that leaves the workers to the processors; sets ms
# (wall time), cpu (user and system time of the run and every process it waited for, in ms)
# and rss (the largest peak resident set of them, KiB).
run_shape() {
  local prefix=$1 command=$2 start end
  start=$(date +%s%N)
  (cd "$work" && XDG_CONFIG_HOME="$work/config-all" $prefix /usr/bin/time -f '%M %U %S' \
    -o "$work/usage" bash -c "$command") >/dev/null 2>&1 || { echo "failed: $command" >&2; return 1; }
  end=$(date +%s%N)
  ms=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e6 }')
  read -r rss cpu < <(tail -1 "$work/usage" | awk '{ printf "%d %.0f\n", $1, ($2 + $3) * 1000 }')
}

# shape_map LABEL MAKE_MAP_OPTIONS...: a map of one shape, in rounds of one run of each in
# turn: on every processor, on two, with --jobs 1, and cat into a file; the medians and the
# medians of the rounds' ratios. Every run of geoshift is given shapeFlags besides.
shapeFlags=
shape_map() {
  local label=$1 all=() two=() one=() cats=() allCpu=() twoCpu=() oneCpu=() byCat=() twoBy=()
  local allCpuBy=() twoCpuBy=() peakAll=0 round a t o c
  shift
  python3 bench/make_map.py "$@" --decimals "$decimals" "$work/shape.mif" 2>"$work/made"
  sync
  for ((round = 0; round < runs; round++)); do
    run_shape env "rm -f shape_new.mif; '$geoshift' $shapeFlags --angle=30 shape"
    a=$ms; all+=("$a"); allCpu+=("$cpu"); [ "$rss" -gt "$peakAll" ] && peakAll=$rss
    local aCpu=$cpu
    run_shape "taskset -c 0,1" "rm -f shape_new.mif; '$geoshift' $shapeFlags --angle=30 shape"
    t=$ms; two+=("$t"); twoCpu+=("$cpu")
    local tCpu=$cpu
    run_shape env "rm -f shape_new.mif; '$geoshift' $shapeFlags --angle=30 --jobs=1 shape"
    o=$ms; one+=("$o"); oneCpu+=("$cpu")
    allCpuBy+=("$(ratio "$aCpu" "$cpu")"); twoCpuBy+=("$(ratio "$tCpu" "$cpu")")
    run_shape env "rm -f copy.mif; cat shape.mif > copy.mif"
    c=$ms; cats+=("$c")
    byCat+=("$(ratio "$a" "$c")"); twoBy+=("$(ratio "$o" "$t")")
  done
  printf '%-34s %9s %9s %9s %9s %8s %8s %8s %8s %8s %9s\n' "$label" "$(median "${all[@]}")" \
    "$(median "${two[@]}")" "$(median "${one[@]}")" "$(median "${cats[@]}")" \
    "$(median "${byCat[@]}")" "$(median "${twoBy[@]}")" "$(median "${allCpuBy[@]}")" \
    "$(median "${twoCpuBy[@]}")" "$(median "${oneCpu[@]}")" "$(mib "$peakAll")"
  rm -f "$work/shape.mif" "$work/shape_new.mif" "$work/copy.mif"
}

if [ "$shapes" = 1 ]; then
  echo
  echo "every map shape, $((points * 10)) points each (times in ms, medians of $runs rounds):" \
    "$(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-34s %9s %9s %9s %9s %8s %8s %8s %8s %8s %9s\n' map all "two" "jobs 1" cat \
    "all/cat" "1/two" "cpu all" "cpu two" "cpu 1" "memory"
  shapePoints=$((points * 10))
  for per in 1000 5000 50000; do
    echo "writing a map of regions of $per points ..." >&2
    shape_map "regions of $per points" --points "$shapePoints" --per-region "$per"
  done
  echo "writing a map of one region ..." >&2
  shape_map "one region" --points "$shapePoints" --per-region "$shapePoints"
  echo "writing a map of multipoints ..." >&2
  # Survey point clouds: their points move only with every kind moved.
  shapeFlags=--all-objects
  shape_map "multipoints of 50000 points, moved" --kind multipoints --points "$shapePoints" \
    --per-region 50000
  shapeFlags=
  echo "writing a style-heavy map ..." >&2
  shape_map "style-heavy map" --kind styles --points $((shapePoints / 20)) --per-region 1 --rects 5
  echo "writing a long-line map ..." >&2
  # About as large as the other maps: each region of 2 points brings 10 KB of long lines.
  shape_map "long-line map (2 KB lines)" --kind long --points $((shapePoints / 250)) \
    --per-region 2 --long-lines 5 --line-length 2048
  echo "(all/cat: all processors against cat, goal at most 2; 1/two: --jobs 1 against two"
  echo " processors, goal at least 1.7; cpu all, cpu two: processor time against --jobs 1's,"
  echo " goal at most 1.3; cpu 1: --jobs 1's processor time in ms; memory: the largest peak of"
  echo " a run on all processors, goal for the main process at most 64 MiB)"
fi

if [ "$batch" -gt 0 ]; then
  echo
  echo "a batch of $batch copies of the first map ..." >&2
  rm -f "$work/big.mif" "$work/big_new.mif" "$work/map_new.mif"
  mkdir -p "$work/batch"
  names=()
  for ((i = 0; i < batch; i++)); do
    ln -f "$work/map.mif" "$work/batch/m$i.mif"
    names+=("m$i")
  done
  processors=$(nproc)
  # batch_run JOBS: one run of the whole batch; sets ms.
  batch_run() {
    rm -f "$work"/batch/*_new.mif
    sync
    local start end
    start=$(date +%s%N)
    (cd "$work/batch" && "$geoshift" --jobs "$1" --angle=30 "${names[@]}") ||
      { echo "the batch failed" >&2; exit 1; }
    end=$(date +%s%N)
    ms=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e6 }')
  }
  # Pairs of runs in turn, so that the machine's drift does not read as the difference.
  oneTimes=() allTimes=() batchRatios=()
  for ((p = 0; p < 3; p++)); do
    batch_run 1
    one=$ms
    batch_run "$processors"
    all=$ms
    oneTimes+=("$one") allTimes+=("$all") batchRatios+=("$(ratio "$all" "$one")")
  done
  rm -f "$work"/batch/*_new.mif
  echo "batch of $batch maps ($(awk -v b="$bytes" -v n="$batch" 'BEGIN { printf "%.1f MB", b * n / 1e6 }')," \
    "command line): one after another (--jobs 1) $(median "${oneTimes[@]}") ms;" \
    "--jobs $processors $(median "${allTimes[@]}") ms; $(median "${batchRatios[@]}") x the time" \
    "(median of 3 pairs; the goal is at most 0.25 with 8 or more processors)"
fi
