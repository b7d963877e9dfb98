# shellcheck shell=bash
# Sourced by the scripts that run the 64-bit Windows build under wine64 (windows-test.sh,
# windows-speed.sh), after they have set $win64 to the windows-x64 build folder. Sets $wine
# and $wineserver, and exits the script at once when wine64 is missing.

# Debian installs wine64's loader and server off the PATH.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[[ -x $wine ]] || { echo "$(basename "$0"): wine64 is not installed" >&2; exit 1; }

# Runs wine quietly, in a prefix of our own unless WINEPREFIX names one: the user's is left
# alone, the first program started builds ours once, and its server is stopped when the
# script exits.
own_wine_prefix=false
wine_environment() {
  : "${win64:?set win64 to the windows-x64 build folder before sourcing wine-env.sh}"
  if [[ -z ${WINEPREFIX:-} ]]; then
    export WINEPREFIX=$win64/wine
    own_wine_prefix=true
    trap '"$wineserver" -k 2>/dev/null' EXIT
  fi
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

# A wine server left alone exits a few seconds after its last program; a program started in
# that moment meets a closing server and dies before its first line. So once the first
# program has made our prefix, its server is let go and a new one kept up until the trap of
# wine_environment stops it.
keep_wine_server() {
  if $own_wine_prefix; then
    timeout 60 "$wineserver" -w
    "$wineserver" -p
  fi
}
