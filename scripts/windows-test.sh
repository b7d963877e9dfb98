#!/usr/bin/env bash
# Builds pbrain-orin.exe and bench.exe for 64- and 32-bit Windows and tests the 64-bit ones
# under wine64: the platform layer's own checks, the protocol tests through the test driver,
# one refereed game against the Linux build and the benchmark signature. The 32-bit exes are
# only built (running them needs a kernel that runs 32-bit code). Needs
# g++-mingw-w64-x86-64-posix, g++-mingw-w64-i686-posix and wine64 besides the Linux build's
# packages.
# ORIN_BUILD_ROOT (default build) is the folder that holds the builds, one per preset;
# ORIN_JOBS (default 2) the number of parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

root=$(realpath -m "${ORIN_BUILD_ROOT:-build}")
jobs=${ORIN_JOBS:-2}
linux=$root/release
win64=$root/windows-x64
win32=$root/windows-x86

# Debian installs wine64's loader and server off the PATH.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[[ -x $wine ]] || { echo "windows-test: wine64 is not installed" >&2; exit 1; }

step() { printf '== %s (%ds)\n' "$1" "$SECONDS"; }

step "build the Windows executables and the Linux build"
cmake --preset windows-x64 -B "$win64" >/dev/null
cmake --build "$win64" --target pbrain-orin bench platform_check -j "$jobs"
cmake --preset windows-x86 -B "$win32" >/dev/null
cmake --build "$win32" --target pbrain-orin bench -j "$jobs"
cmake --preset release -B "$linux" >/dev/null
cmake --build "$linux" --target pbrain-orin bench protocol_test referee -j "$jobs"

# From here on a failed check is counted and the next one still runs.
set +e
passed=0
failed=0
result() {
  if [[ $1 == 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "windows-test: FAILED: $2" >&2
  fi
}

step "every executable stands alone: no DLL but the system's"
for exe in "$win64/pbrain-orin.exe" "$win32/pbrain-orin.exe" \
           "$win64/bench/bench.exe" "$win32/bench/bench.exe"; do
  ls -l "$exe"
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')
  [[ $dlls == "KERNEL32.dll msvcrt.dll " ]]
  result $? "$exe imports $dlls"
done

# A prefix of our own, unless one is given: the user's is left alone, the first start
# builds it once, and its server is stopped at the end.
own_prefix=false
if [[ -z ${WINEPREFIX:-} ]]; then
  export WINEPREFIX=$win64/wine
  own_prefix=true
  trap '"$wineserver" -k 2>/dev/null' EXIT
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

step "platform layer under wine (the first start makes the wine prefix)"
timeout 120 "$wine" "$win64/platform_check.exe" </dev/null
result $? "platform checks"
# A wine server left alone exits a few seconds after its last program; a program started
# in that moment meets a closing server and dies before its first line. Once the first
# start has made our prefix, its server is let go and a new one kept up until the trap
# above stops it.
if $own_prefix; then
  timeout 60 "$wineserver" -w
  "$wineserver" -p
fi
timeout 60 "$wine" "$win64/platform_check.exe" newline </dev/null |
  cmp - <(printf 'line\n\241\357\n')
result $? "standard output rewrote bytes"

# Under wine a terminal on standard input alone (output to a pipe, as in the test driver's
# console case) is a console that never delivers the typed lines. So that case is left to
# the Linux run, and here the console test runs in a whole terminal.
script -qec "'$wine' '$win64/platform_check.exe' console" /dev/null </dev/null >/dev/null
result $? "a terminal was not taken for a console"

step "protocol tests through wine64"
ORIN_ENGINE_WRAPPER=$wine ORIN_ENGINE=$win64/pbrain-orin.exe "$linux/tests/protocol_test" \
  --gtest_brief=1 --gtest_filter=-Console.*
result $? "protocol tests under wine"

step "one game: the Windows build against the Linux build"
# The referee starts programs without arguments; this one runs the exe under wine.
runner=$win64/pbrain-orin-wine
printf '#!/bin/sh\nexec "%s" "%s"\n' "$wine" "$win64/pbrain-orin.exe" >"$runner"
chmod +x "$runner"
"$linux/tests/referee" "$runner" "$linux/pbrain-orin" 20
result $? "refereed game"

step "bench.exe prints the Linux build's signature"
linux_bench=$("$linux/bench/bench" --quick | grep -E '^(Total|Bench):')
windows_bench=$(timeout 600 "$wine" "$win64/bench/bench.exe" --quick </dev/null | tr -d '\r' |
                grep -E '^(Total|Bench):')
printf '%s\n' "Linux build:" "$linux_bench" "bench.exe under wine64:" "$windows_bench"
[[ $linux_bench == *Bench:* && ${windows_bench#*Bench:} == "${linux_bench#*Bench:}" ]]
result $? "bench.exe --quick and the Linux bench --quick print different signatures"

step "done"
echo "windows: $passed passed, $failed failed"
((failed == 0))
