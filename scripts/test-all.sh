#!/usr/bin/env bash
# Builds and runs every test, installing what the builds need when it is missing: the
# release build, then the address/undefined-behaviour sanitizer build (with the engine's
# assertions on), then the thread-sanitizer build of the protocol tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh cmake ninja-build g++ libgtest-dev libbenchmark-dev
cmake --workflow --preset release
cmake --workflow --preset sanitize
cmake --workflow --preset tsan
