#!/usr/bin/env bash
# Installs those of the Debian packages named as arguments that are not installed yet, and
# does nothing else, not even an apt-get update, when every one is. As root it runs apt-get
# itself; otherwise it runs it through sudo, when sudo works without a password or there
# is a terminal to ask for one on. When it can do neither it names the missing packages
# and exits with status 1. A package of another architecture is named with it
# (wine32:i386), and that architecture is added to dpkg before the install.
# The build scripts call it first: scripts/play.sh, scripts/test-all.sh and .ci/run.
set -euo pipefail

name=$(basename "$0")

if ! command -v dpkg-query >/dev/null; then
  echo "$name: not a Debian system, so nothing is installed; the build needs: $*" >&2
  exit 0
fi

missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]})) || exit 0

# The command prefix that runs a command as root.
if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
elif command -v sudo >/dev/null && (: </dev/tty) 2>/dev/null; then
  as_root=(sudo)
else
  echo "$name: these packages are missing: ${missing[*]}" >&2
  echo "$name: install them as root, with apt-get install ${missing[*]}, and run this again." >&2
  exit 1
fi

# Everything apt-get and dpkg print goes to standard error: scripts/play.sh keeps standard
# output for the engine's lines.
echo "$name: installing ${missing[*]}" >&2
exec >&2
for package in "${missing[@]}"; do
  [[ $package == *:* ]] || continue
  architecture=${package##*:}
  if [[ $architecture != "$(dpkg --print-architecture)" ]] &&
     ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
    "${as_root[@]}" dpkg --add-architecture "$architecture"
  fi
done
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
