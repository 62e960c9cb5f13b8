#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The benchmarks: installs what is missing, builds them in build-bench/ with
# optimisation, runs the in-process benchmark of the row functions, then the
# server benchmark against a private server and prints its table.
#   scripts/bench.sh [CALLS [ROUNDS [ROWS]]]   defaults 500000 31 1000000
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" "${SERVER_PACKAGES[@]}" libbenchmark-dev

build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOOSETYPE_BENCH=ON >/dev/null
cmake --build "$build" -j "$build_jobs" >/dev/null
"$build/bench/row_functions_bench" --benchmark_min_time=0.5
echo
"$root/scripts/server.sh" run "$build" "$build/bench/server_bench" "$@" </dev/null
