# shellcheck shell=bash
# Sourced by the scripts that run the 64-bit Windows build under wine64 (windows-test.sh,
# windows-speed.sh), after they have set $win64 to the windows-x64 build folder. Sets $wine
# and $wineserver, and exits the script at once when wine64 is missing. Sets $wine32 too,
# the loader of Debian's 32-bit wine (wine32:i386), for a script that checks it is there.

# Debian installs wine64's loader and server off the PATH, and 32-bit wine's loader beside
# them.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
# shellcheck disable=SC2034  # read by the scripts that source this one
wine32=/usr/lib/wine/wine
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[[ -x $wine ]] || { echo "$(basename "$0"): wine64 is not installed" >&2; exit 1; }

# The prefixes whose wine servers are stopped when the script exits.
prefixes_to_stop=()
stop_wine_servers() {
  local prefix
  for prefix in "${prefixes_to_stop[@]}"; do WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null; done
}
stop_wine_server_at_exit() {
  prefixes_to_stop+=("$1")
  trap stop_wine_servers EXIT
}

# Runs wine quietly, in a prefix of our own unless WINEPREFIX names one: the user's is left
# alone, the first program started builds ours once, and its server is stopped when the
# script exits.
own_wine_prefix=false
wine_environment() {
  : "${win64:?set win64 to the windows-x64 build folder before sourcing wine-env.sh}"
  if [[ -z ${WINEPREFIX:-} ]]; then
    export WINEPREFIX=$win64/wine
    own_wine_prefix=true
    stop_wine_server_at_exit "$WINEPREFIX"
  fi
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

# A wine server left alone exits a few seconds after its last program; a program started in
# that moment meets a closing server and dies before its first line. So once the first
# program has made a prefix, its server is let go and a new one kept up until the script
# exits: keep_wine_server for our 64-bit prefix (when we made it), keep_prefix_server for
# the prefix named.
keep_wine_server() {
  if $own_wine_prefix; then keep_prefix_server "$WINEPREFIX"; fi
}
keep_prefix_server() {
  WINEPREFIX=$1 timeout 60 "$wineserver" -w
  WINEPREFIX=$1 "$wineserver" -p
}
