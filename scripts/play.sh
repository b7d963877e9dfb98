#!/usr/bin/env bash
# Builds the engine, installing what the build needs when it is missing (cmake, ninja-build
# and g++; neither GoogleTest nor Google Benchmark), and starts it: it then reads protocol
# lines on standard input, as from a manager, and ends on END or at the end of input. The
# engine built is build/engine/pbrain-orin, the path to give a manager. What the build
# prints goes to standard error, so standard output carries the engine's lines alone.
# When the build is up to date the engine starts at once.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh cmake ninja-build g++
cmake --preset engine >&2
cmake --build --preset engine >&2
exec build/engine/pbrain-orin
