#!/usr/bin/env bash
# Builds and runs every test: the release build, then the address/undefined-behaviour
# sanitizer build (with the engine's assertions on), then the thread-sanitizer build of the
# protocol tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset release
cmake --workflow --preset sanitize
cmake --workflow --preset tsan
