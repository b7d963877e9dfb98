#!/usr/bin/env bash
# Measures the 64-bit Windows build's speed under wine64 against the Linux build of the same
# tree on this machine, in one run, with the runs of the two alternating so that a change in
# the machine's load falls on both:
#  1. the full search benchmark, bench and bench.exe: the `Total:` line's nodes and knps. Both
#     are wall-clock figures (on Windows the C library's processor clock counts wall time, so
#     the processor-time line would compare different things);
#  2. the engine through the protocol: pbrain-orin and pbrain-orin.exe each get the busy 20x20
#     middle game of protocol_bench at `INFO timeout_turn 3000`, and the speed of the engine's
#     own `DEBUG nodes N, speed S k` line (its last completed iteration) is read.
# Every run is pinned to the same core, the last one: on a virtual machine one core can run
# a fifth slower than another for minutes at a time, which unpinned runs turn into noise.
# It prints every run, the medians and the ratio Windows / Linux. It checks nothing: the
# figures depend on the machine and its load, which it prints before and after, so it is
# not part of CI.
# Needs what scripts/windows-test.sh needs, and uses the same builds: ORIN_BUILD_ROOT
# (default build) holds them, one folder per preset; ORIN_JOBS (default 2) is the number of
# parallel compile jobs; ORIN_SPEED_RUNS (default 3) the runs of each program.
set -euo pipefail
cd "$(dirname "$0")/.."

root=$(realpath -m "${ORIN_BUILD_ROOT:-build}")
jobs=${ORIN_JOBS:-2}
runs=${ORIN_SPEED_RUNS:-3}
linux=$root/release
win64=$root/windows-x64
turn_ms=3000
core=$(($(nproc) - 1))

source scripts/wine-env.sh

step() { printf '== %s (%ds)\n' "$1" "$SECONDS"; }
load() { printf 'load: %s on %s cores\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)" "$(nproc)"; }

step "build bench and the engine for Linux and for 64-bit Windows"
cmake --preset windows-x64 -B "$win64" >/dev/null
cmake --build "$win64" --target pbrain-orin bench -j "$jobs"
cmake --preset release -B "$linux" >/dev/null
cmake --build "$linux" --target pbrain-orin bench -j "$jobs"

wine_environment
"$wine" wineboot --init </dev/null  # the first start makes the prefix
keep_wine_server

# run_linux and run_windows run program $1 (a path under a build folder, without .exe) with
# the arguments that follow: the Linux build's, or under wine the Windows build's .exe, whose
# lines are freed of their CR.
run_linux() {
  local program=$1
  shift
  timeout 600 taskset -c "$core" "$linux/$program" "$@"
}
run_windows() {
  local program=$1
  shift
  timeout 600 taskset -c "$core" "$wine" "$win64/$program.exe" "$@" | tr -d '\r'
}

# The median of the numbers on standard input, one a line (the upper one of an even count).
median() { sort -n | awk 'NF { v[++n] = $1 } END { print v[int(n / 2) + 1] }'; }
# Windows figure $1 as a percentage of Linux figure $2.
percent() { awk -v w="$1" -v l="$2" 'BEGIN { printf "%.1f%%", (l > 0 ? 100 * w / l : 0) }'; }

# protocol_bench's busy position: an 8x8 block in the middle whose lines all mix both sides,
# so that nothing is forced and the search spends its whole budget. It goes to the engine
# as a BOARD list (1 marks the engine's stones, 2 the opponent's). END follows only once
# the turn is over, a second past its limit: an END read while the engine thinks stops the
# search at once.
busy_game() {
  printf 'START 20\nINFO timeout_turn %d\nBOARD\n' "$turn_ms"
  local x y
  for ((x = 6; x < 14; ++x)); do
    for ((y = 6; y < 14; ++y)); do
      printf '%d,%d,%d\n' "$x" "$y" $(((x + 2 * y) % 4 < 2 ? 1 : 2))
    done
  done
  printf 'DONE\n'
  sleep "$((turn_ms / 1000 + 1))"
  printf 'END\n'
}

# Prints "nodes knps" of one run of system $1 (linux or windows).
bench_run() {
  "run_$1" bench/bench | sed -n 's/^Total: \([0-9]*\) nodes, .*(\([0-9]*\) knps).*/\1 \2/p'
}
# Prints "level nodes knps" of the engine's move on the busy game, system $1.
engine_run() {
  busy_game | "run_$1" pbrain-orin |
    sed -n -e 's/^DEBUG level \([0-9]*\),.*/\1/p' -e 's/^DEBUG nodes \([0-9]*\), speed \([0-9]*\) k$/\1 \2/p' |
    paste -sd ' '
}

# Runs measurement $1 (bench_run or engine_run) $runs times on each system alternately,
# prints every run with the field names $2, then the medians of the last field and the
# ratio.
compare() {
  local measure=$1 fields=$2 run system figures
  local -A speeds=()
  for ((run = 1; run <= runs; ++run)); do
    for system in linux windows; do
      figures=$("$measure" "$system") || true
      [[ -n $figures ]] || { echo "windows-speed: $system run $run printed no figures" >&2; exit 1; }
      printf '  run %d %-7s %s: %s\n' "$run" "$system" "$fields" "$figures"
      speeds[$system]+="${figures##* }"$'\n'
    done
  done
  local linux_median windows_median
  linux_median=$(median <<<"${speeds[linux]}")
  windows_median=$(median <<<"${speeds[windows]}")
  printf '  median knps: Linux %s, Windows under wine64 %s = %s of Linux\n' \
    "$linux_median" "$windows_median" "$(percent "$windows_median" "$linux_median")"
}

step "bench (full suite) and bench.exe, $runs runs each, alternating"
load
compare bench_run "nodes knps"
load

step "pbrain-orin and pbrain-orin.exe on the busy 20x20 middle game, timeout_turn $turn_ms"
compare engine_run "level nodes knps"
load
