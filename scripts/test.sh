#!/usr/bin/env bash
# The test command: installs what is missing, builds the library and its
# tests in build/, and runs the unit and server tests.
#   scripts/test.sh            unit and server tests
#   scripts/test.sh unit       unit tests only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"

labels=${1:-}
need_packages "${BUILD_PACKAGES[@]}" "${SERVER_PACKAGES[@]}"

build="$root/build"
cmake -S "$root" -B "$build" -DLOOSETYPE_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure ${labels:+-L "$labels"}
