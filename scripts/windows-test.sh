#!/usr/bin/env bash
# Builds pbrain-orin.exe and bench.exe for 64- and 32-bit Windows and tests the 64-bit ones
# under wine64: the platform layer's own checks, the protocol tests through the test driver,
# one refereed game against the Linux build and the benchmark signature. Then it makes the
# release packages (both Windows zips and the Linux tarball) and tests what a user unpacks:
# a short game of each zip's engine against the tarball's, and the benchmark signature of
# the 32-bit bench.exe, both under 32-bit wine in a 32-bit prefix of their own. A kernel
# that starts no 32-bit program runs neither; there the script says so and checks the
# 32-bit code through the signature of bench built for Linux i686, run under qemu-i386.
# Needs g++-mingw-w64-x86-64-posix, g++-mingw-w64-i686-posix, wine64 and wine32:i386, and
# for a kernel without 32-bit programs g++-multilib and qemu-user-static, besides the Linux
# build's packages.
# ORIN_BUILD_ROOT (default build) is the folder that holds the builds, one per preset;
# ORIN_JOBS (default 2) the number of parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

root=$(realpath -m "${ORIN_BUILD_ROOT:-build}")
jobs=${ORIN_JOBS:-2}
linux=$root/release
win64=$root/windows-x64
win32=$root/windows-x86
linux32=$root/linux-i686
linux_package=$root/linux-x86_64
packages=$root/packages

source scripts/wine-env.sh
[[ -x $wine32 ]] || { echo "windows-test: 32-bit wine (wine32:i386) is not installed" >&2; exit 1; }

step() { printf '== %s (%ds)\n' "$1" "$SECONDS"; }

step "build the Windows executables and the Linux build"
cmake --preset windows-x64 -B "$win64" >/dev/null
cmake --build "$win64" --target pbrain-orin bench platform_check -j "$jobs"
cmake --preset windows-x86 -B "$win32" >/dev/null
cmake --build "$win32" --target pbrain-orin bench -j "$jobs"
cmake --preset release -B "$linux" >/dev/null
cmake --build "$linux" --target pbrain-orin bench protocol_test referee -j "$jobs"
cmake --preset linux-x86_64 -B "$linux_package" >/dev/null
cmake --build "$linux_package" --target pbrain-orin -j "$jobs"

step "make the packages"
rm -rf "$packages"
for build in "$win64" "$win32" "$linux_package"; do
  cpack --config "$build/CPackConfig.cmake" -B "$packages" >/dev/null
done
rm -rf "$packages/_CPack_Packages"
ls -l "$packages"
# The file name CPack gave the package of a build, without its extension.
package_name() { sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$1/CPackConfig.cmake"; }
zip64=$packages/$(package_name "$win64").zip
zip32=$packages/$(package_name "$win32").zip
tarball_name=$(package_name "$linux_package")
tarball=$packages/$tarball_name.tar.gz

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

# Unpacks archive $1 into $2, made empty first, as a user unpacks a download.
unpack() { rm -rf "$2" && mkdir -p "$2" && (cd "$2" && cmake -E tar xf "$1"); }
# Folder $1 holds the files named after it and nothing else.
holds_exactly() {
  local dir=$1
  shift
  cmp -s <(cd "$dir" && find . -type f | sort) <(printf './%s\n' "$@" | sort)
}

step "the zips: at most 8 MB, the engine, README and licence at the root and nothing else"
for zip in "$zip64" "$zip32"; do
  size=$(stat -c %s "$zip")
  ((size <= 8000000))
  result $? "$zip has $size bytes, more than 8 MB"
  unpack "$zip" "${zip%.zip}"
  holds_exactly "${zip%.zip}" pbrain-orin.exe README.md LICENSE
  result $? "$zip holds $(cd "${zip%.zip}" && find . -type f | tr '\n' ' ')"
done
unpacked64=${zip64%.zip}
unpacked32=${zip32%.zip}

step "the install and the Linux tarball: the engine in bin/, README and licence in share/doc/orin/"
install_tree=(bin/pbrain-orin share/doc/orin/README.md share/doc/orin/LICENSE)
rm -rf "$root/install"
cmake --install "$linux" --prefix "$root/install" >/dev/null
holds_exactly "$root/install" "${install_tree[@]}"
result $? "the release build installs $(cd "$root/install" && find . -type f | tr '\n' ' ')"
unpack "$tarball" "$packages/linux"
holds_exactly "$packages/linux/$tarball_name" "${install_tree[@]}"
result $? "$tarball holds $(cd "$packages/linux" && find . -type f | tr '\n' ' ')"
tarball_engine=$packages/linux/$tarball_name/bin/pbrain-orin

step "the tarball's engine carries the C++ runtime, needs glibc 2.34 at most, answers START and BEGIN"
needs=$(readelf -d "$tarball_engine" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[[ $needs == *libc.so.6* && $needs != *libstdc++* ]]
result $? "the packaged engine needs $needs"
# An engine linked on glibc 2.34 or later needs 2.34 whatever it does: the start-up code calls
# __libc_start_main and std::thread calls pthread_create in the versions 2.34 gave them when
# libpthread went into libc. A newer version is a glibc function that the static C++ runtime
# pulled in (CMakeLists.txt names those it did and how they are kept out).
glibc=$(objdump -T "$tarball_engine" | grep -o 'GLIBC_[0-9.]*' | sort -V | tail -n 1)
[[ $(printf '%s\n' "$glibc" GLIBC_2.34 | sort -V | tail -n 1) == GLIBC_2.34 ]]
result $? "the packaged engine needs $glibc: $(objdump -T "$tarball_engine" | grep -F "($glibc)" | awk '{print $NF}' | tr '\n' ' ')"
answers=$(printf 'START 15\nINFO timeout_turn 1000\nBEGIN\nEND\n' | timeout 60 "$tarball_engine")
status=$?
[[ $status == 0 && $(head -n 1 <<<"$answers") == OK && $(tail -n 1 <<<"$answers") =~ ^[0-9]+,[0-9]+$ ]]
result $? "the packaged engine exited with $status after answering: $answers"

wine_environment

step "platform layer under wine (the first start makes the wine prefix)"
timeout 120 "$wine" "$win64/platform_check.exe" </dev/null
result $? "platform checks"
keep_wine_server
timeout 60 "$wine" "$win64/platform_check.exe" newline </dev/null |
  cmp - <(printf 'line\n\241\357\n')
result $? "standard output rewrote bytes"

# Under wine a terminal on standard input alone (output to a pipe, as in the test driver's
# console case) is a console that never delivers the typed lines. So that case is left to
# the Linux run, and here the console test runs in a whole terminal.
script -qec "'$wine' '$win64/platform_check.exe' console" /dev/null </dev/null >/dev/null
result $? "a terminal was not taken for a console"

step "protocol tests through wine64"
# Now and then wine fails to start a program at all (status 1, not a line written), most
# often just after it has made its prefix. So the tests that fail are run once more, alone:
# the step passes only if they all pass then, and their names are printed either way. A
# fault of the engine fails both times.
wine_protocol_tests() {
  ORIN_ENGINE_WRAPPER=$wine ORIN_ENGINE=$win64/pbrain-orin.exe "$linux/tests/protocol_test" \
    --gtest_brief=1 "$@"
}
wine_protocol_tests --gtest_filter=-Console.* 2>&1 | tee "$root/wine-protocol-tests.log"
status=${PIPESTATUS[0]}
if [[ $status != 0 ]]; then
  failed_tests=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$root/wine-protocol-tests.log" |
                 grep -v '^[0-9]*$' | sort -u | paste -sd: -)
  if [[ -n $failed_tests ]]; then
    echo "windows-test: running again, alone: $failed_tests"
    wine_protocol_tests --gtest_filter="$failed_tests"
    status=$?
  fi
fi
result "$status" "protocol tests under wine"

# The referee starts programs without arguments; runner $2 runs the exe $1 under wine.
wine_runner() {
  printf '#!/bin/sh\nexec "%s" "%s"\n' "$wine" "$1" >"$2"
  chmod +x "$2"
}

step "one game: the Windows build against the Linux build"
wine_runner "$win64/pbrain-orin.exe" "$win64/pbrain-orin-wine"
"$linux/tests/referee" "$win64/pbrain-orin-wine" "$linux/pbrain-orin" 20
result $? "refereed game"

# On an 8x8 board, so that the game stays short: two equal engines fill it in 64 moves.
step "a short game: the unpacked x64 zip's engine against the unpacked tarball's"
wine_runner "$unpacked64/pbrain-orin.exe" "$packages/unpacked-x64-wine"
"$linux/tests/referee" "$packages/unpacked-x64-wine" "$tarball_engine" 8
result $? "refereed game of the packaged engines"

step "bench.exe prints the Linux build's signature"
linux_bench=$("$linux/bench/bench" --quick | grep -E '^(Total|Bench):')
windows_bench=$(timeout 600 "$wine" "$win64/bench/bench.exe" --quick </dev/null | tr -d '\r' |
                grep -E '^(Total|Bench):')
printf '%s\n' "Linux build:" "$linux_bench" "bench.exe under wine64:" "$windows_bench"
[[ $linux_bench == *Bench:* && ${windows_bench#*Bench:} == "${linux_bench#*Bench:}" ]]
result $? "bench.exe --quick and the Linux bench --quick print different signatures"

step "the 32-bit build: the x86 zip's engine and bench.exe under 32-bit wine"
if "$wine32" --version >/dev/null 2>&1 || [[ $? != 126 ]]; then
  # A 32-bit prefix of our own, whatever WINEPREFIX names: 32-bit wine cannot use a 64-bit
  # prefix such as the one the x64 exes run in.
  prefix32=$win32/wine
  stop_wine_server_at_exit "$prefix32"
  WINEPREFIX=$prefix32 WINEARCH=win32 timeout 300 "$wine32" wineboot -i </dev/null
  result $? "wineboot -i made no 32-bit prefix"
  keep_prefix_server "$prefix32"

  printf '#!/bin/sh\nWINEPREFIX="%s" WINEARCH=win32 exec "%s" "%s"\n' \
    "$prefix32" "$wine32" "$unpacked32/pbrain-orin.exe" >"$packages/unpacked-x86-wine"
  chmod +x "$packages/unpacked-x86-wine"
  "$linux/tests/referee" "$packages/unpacked-x86-wine" "$tarball_engine" 8
  result $? "refereed game of the x86 zip's engine"

  bench32=$(WINEPREFIX=$prefix32 WINEARCH=win32 timeout 600 "$wine32" "$win32/bench/bench.exe" \
            --quick </dev/null | tr -d '\r' | grep -E '^(Total|Bench):')
  bench32_name="bench.exe under 32-bit wine"
else
  echo "This kernel cannot start 32-bit programs: the x86 exes are not run;" \
       "bench built for Linux i686 runs under qemu-i386 instead."
  cmake --preset linux-i686 -B "$linux32" >/dev/null
  cmake --build "$linux32" --target bench -j "$jobs"
  result $? "bench for Linux i686 did not build"
  bench32=$(timeout 600 qemu-i386-static "$linux32/bench/bench" --quick | grep -E '^(Total|Bench):')
  bench32_name="bench for Linux i686 under qemu-i386"
fi
printf '%s\n' "Linux build:" "$linux_bench" "$bench32_name:" "$bench32"
[[ $linux_bench == *Bench:* && ${bench32#*Bench:} == "${linux_bench#*Bench:}" ]]
result $? "$bench32_name --quick and the Linux bench --quick print different signatures"

step "done"
echo "windows: $passed passed, $failed failed"
((failed == 0))
