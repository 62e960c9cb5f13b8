#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The test command: installs the Debian packages that are missing, builds and
# runs the tests. Each build has a folder of its own beside build/.
#   scripts/test.sh                               unit, server, docs, clients, mtr, cluster,
#                                                 cluster-mysql and package tests (build/), the
#                                                 server tests on every server, side by side;
#                                                 all but the stress label
#   scripts/test.sh unit|server|docs|clients|cluster|cluster-mysql|package   one label of them;
#                                                 server is this machine's MariaDB, cluster its
#                                                 replication and Galera, cluster-mysql MySQL
#                                                 9.7's replication and Group Replication
#   scripts/test.sh mtr                           the golden files of tests/mtr, by each server's
#                                                 own mysql-test-run, on every server
#   scripts/test.sh stress                        the server suite's long load and race loops,
#                                                 on every server
#   scripts/test.sh bench [CALLS [ROUNDS [ROWS]]] scripts/bench.sh, with small counts
#                                                 (1000 3 10000) unless given
#   scripts/test.sh mariadb-10.5|mariadb-11.8|mysql-9.7
#                                                 the server tests on that server (in a Debian
#                                                 root; scripts/server.sh kinds lists them)
#   scripts/test.sh foreign                       the server tests on Debian 12's MariaDB for arm64
#                                                 and s390x, under qemu-user
#   scripts/test.sh exports                       the library's exports: 4 build types, 2 compilers
#   scripts/test.sh sanitizers                    unit tests under ASan+UBSan (twice), then TSan
#   scripts/test.sh sanitized-server              the server tests with an ASan+UBSan library
#   scripts/test.sh format                        the C++ sources' layout, with clang-format 14
#   scripts/test.sh clang                         unit tests built with clang++, as are the fuzz targets
#   scripts/test.sh fuzz [SECS]                   the fuzz targets side by side, 5 x SECS (60) in all
#   scripts/test.sh windows                       loosetype.dll built with MinGW-w64, its unit
#                                                 tests under Wine, and its zip (build-windows/)
#   scripts/test.sh cross [ARCH...]               the library and the unit tests cross-built for
#                                                 arm64, armhf, i386, ppc64el, s390x and riscv64
#                                                 (or ARCH...), run under qemu-user
# Every build makes warnings errors; LOOSETYPE_WERROR=OFF in the environment
# builds without -Werror.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"

# build DIR CMAKE_OPTIONS...: configures and builds the project in DIR.
build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -DLOOSETYPE_WERROR="${LOOSETYPE_WERROR:-ON}" "$@" >/dev/null
  cmake --build "$dir" -j "$build_jobs"
}

# The locales the differential tests run in beside C: one whose radix
# character is a comma, one whose radix character (U+066B) is two bytes.
TEST_LOCALES=(de_DE.UTF-8 ps_AF.UTF-8)
need_locales() {
  need_packages locales  # also the sources the tests make their own locale from
  local name
  for name in "${TEST_LOCALES[@]}"; do need_locale "$name"; done
}

tests() {
  need_packages "${BUILD_PACKAGES[@]}" "${SERVER_PACKAGES[@]}" "${CLIENT_PACKAGES[@]}" \
    "${CLUSTER_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"
  need_locales
  build "$root/build" -DLOOSETYPE_TESTS=ON
  # A label matches whole: cluster is not cluster-mysql.
  local labels=(-LE '^stress$')
  [ -z "${1:-}" ] || labels=(-L "^$1\$")
  run_ctest --test-dir "$root/build" "${labels[@]}"
}

# run_ctest ARGS...: ctest, test_jobs tests side by side, a failed test's
# output shown, and a line each minute naming the tests still running.
run_ctest() {
  local out status=0 heartbeat
  out=$(mktemp)
  still_running running_tests "$out" &
  heartbeat=$!
  ctest --output-on-failure --parallel "$test_jobs" "$@" 2>&1 | tee "$out" || status=$?
  kill "$heartbeat" 2>/dev/null || true
  rm -f "$out"
  return "$status"
}

# still_running COMMAND...: each minute, for as long as the shell that
# started it runs, how long it has and what COMMAND names still running.
still_running() {
  local started=$SECONDS next=$((SECONDS + 60))
  while kill -0 "$$" 2>/dev/null; do
    sleep 1
    [ "$SECONDS" -ge "$next" ] || continue
    next=$((SECONDS + 60))
    echo "== $(((SECONDS - started) / 60)) min; running: $("$@")"
  done
}

# running_tests LOG: the tests that CTest's output LOG shows started and not
# yet ended.
running_tests() {
  local ended
  ended=$(sed -n 's/^ *[0-9]*\/[0-9]* *Test *#\([0-9]*\):.*/\1/p' "$1")
  sed -n 's/^ *Start *\([0-9]*\): *\(.*\)/\1 \2/p' "$1" |
    while read -r number name; do
      grep -qx "$number" <<<"$ended" || printf '%s ' "$name"
    done
}

# The library alone in each build type with each compiler, its dynamic
# symbols checked against cmake/Functions.cmake (build-exports/).
exports() {
  need_packages "${BUILD_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
  local compiler type dir
  for compiler in g++ clang++; do
    for type in Debug Release RelWithDebInfo MinSizeRel; do
      dir="$root/build-exports/$compiler-$type"
      echo "== $compiler $type"
      build "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE="$type" \
        -DLOOSETYPE_TESTS=OFF >/dev/null
      cmake -DNM=nm -DLIBRARY="$dir/loosetype.so" -P "$root/tests/unit/exports.cmake"
    done
  done
}

# sanitized DIR CMAKE_OPTIONS...: the unit tests, built for Debug in DIR; they
# replay the fuzz targets' seeds and what a fuzz run grew (build-clang/corpus/).
sanitized() {
  local dir=$1
  shift
  build "$dir" -DCMAKE_BUILD_TYPE=Debug -DLOOSETYPE_FUZZ_CORPUS="$root/build-clang/corpus" "$@"
  ctest --test-dir "$dir" --output-on-failure -L unit
}

# Both ways of asking for sanitizers: the project's option (with g++), and
# flags of one's own (with clang++).
sanitizers() {
  need_packages "${BUILD_PACKAGES[@]}" "${SERVER_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
  need_locales
  local flags=-fsanitize=address,undefined
  echo "== unit tests under -DLOOSETYPE_SANITIZE=address,undefined"
  sanitized "$root/build-address" -DLOOSETYPE_SANITIZE=address,undefined
  echo "== unit tests under $flags in CMAKE_CXX_FLAGS, clang++"
  sanitized "$root/build-address-clang" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags -fno-sanitize-recover=all" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$flags"
  echo "== unit tests under -DLOOSETYPE_SANITIZE=thread"
  sanitized "$root/build-thread" -DLOOSETYPE_SANITIZE=thread
}

# The server tests once more against the library built with ASan+UBSan
# (build-address/), loaded into a server that preloads the sanitizer's
# runtime and stops at its first finding; server.sh fails the run on any.
sanitized_server() {
  need_packages "${BUILD_PACKAGES[@]}" "${SERVER_PACKAGES[@]}"
  need_locales
  build "$root/build-address" -DCMAKE_BUILD_TYPE=Debug -DLOOSETYPE_SANITIZE=address,undefined
  LOOSETYPE_SERVER_PRELOAD=$(g++ -print-file-name=libasan.so) \
    run_ctest --test-dir "$root/build-address" -L server
}

# The C++ sources as clang-format 14 lays them out (.clang-format). Other
# versions lay the same style out otherwise, so a release without
# clang-format-14 (Debian 13 has 17 and later) runs Debian 12's, in a root of
# scripts/root.sh.
format() {
  need_packages git
  local in_root=()
  if command -v clang-format-14 >/dev/null || release_has clang-format-14; then
    need_packages clang-format-14
  else
    echo "format: with Debian 12's clang-format-14, in its root"
    "$root/scripts/root.sh" make bookworm clang-format-14
    in_root=("$root/scripts/root.sh" run --bind "$root" bookworm)
  fi
  (cd "$root" && git ls-files -z '*.cpp' '*.h' |
    xargs -0 "${in_root[@]}" clang-format-14 --dry-run --Werror)
  echo "format: every C++ source as clang-format 14 lays it out"
}

# The clang++ build (build-clang/): the tests and the fuzz targets together.
build_clang() {
  need_packages "${BUILD_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
  need_locales
  build "$root/build-clang" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLOOSETYPE_FUZZ=ON
}

clang_unit() {
  build_clang
  ctest --test-dir "$root/build-clang" --output-on-failure -L unit
}

# side_by_side WHAT AT_ONCE COMMAND LOG SUMMARY ITEM...: COMMAND ITEM for
# each item, AT_ONCE at a time; then a line for each: the tail of the log
# that LOG ITEM names when it failed, else what SUMMARY ITEM prints; then the
# count and the seconds taken. Fails when any item failed. (Never called
# after || or in an if: the items' commands rely on set -e.)
side_by_side() {
  local what=$1 at_once=$2 command=$3 log=$4 summary=$5 first i failures=0 started=$SECONDS
  shift 5
  local items=("$@") failed=() running heartbeat
  # A file for each item running, which the line each minute names.
  running=$(mktemp -d)
  still_running ls -m -w 0 "$running" &
  heartbeat=$!
  for ((first = 0; first < ${#items[@]}; first += at_once)); do
    local pids=()
    for ((i = first; i < first + at_once && i < ${#items[@]}; i++)); do
      touch "$running/${items[i]}"
      "$command" "${items[i]}" &
      pids[i]=$!
    done
    for i in "${!pids[@]}"; do
      wait "${pids[i]}" || failed[i]=1
      rm -f "$running/${items[i]}"
    done
  done
  kill "$heartbeat" 2>/dev/null || true
  rm -rf "$running"
  for i in "${!items[@]}"; do
    if [ -n "${failed[i]:-}" ]; then
      failures=$((failures + 1))
      echo "== ${items[i]}: failed"
      tail -n 40 "$("$log" "${items[i]}")"
    else
      echo "== ${items[i]}: $("$summary" "${items[i]}")"
    fi
  done
  echo "$what: $((${#items[@]} - failures)) passed, $failures failed, $((SECONDS - started))s"
  [ "$failures" -eq 0 ]
}

# fuzz_target TARGET SECS SEED: one fuzz target for SECS seconds from the
# random seed SEED, its log in build-clang/; fails on a finding.
fuzz_target() {
  local target=$1 seconds=$2 seed=$3 name work
  name=$(basename "$target")
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  work="$root/build-clang/corpus/$name"
  mkdir -p "$work"
  "$target" -seed="$seed" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$root/build-clang/$name-" \
    "$work" "$root/fuzz/corpus/$name" >"$root/build-clang/$name.log" 2>&1
}

# The fuzz targets side by side, one a core or CTEST_PARALLEL_LEVEL at once
# (at least two), in the wall time they would take one after another for
# SECS each: with all five at once each runs five times SECS. Each starts from
# the same random seed, LOOSETYPE_FUZZ_SEED or a new one, which it prints so
# that a run can be repeated; what each grows is kept in build-clang/corpus/,
# which the sanitizer builds replay.
fuzz() {
  local seconds=${1:-60}
  local seed=${LOOSETYPE_FUZZ_SEED:-$((($(od -An -N4 -tu4 /dev/urandom) % 2147483647) + 1))}
  build_clang
  local targets=("$root"/build-clang/fuzz/fuzz_*)
  local count=${#targets[@]}
  local at_once=$((test_jobs < 2 ? 2 : test_jobs < count ? test_jobs : count))
  local rounds=$(((count + at_once - 1) / at_once))
  local each=$((count * seconds / rounds))
  echo "== $count fuzz targets, $at_once at once, ${each}s each, seed $seed" \
    "(LOOSETYPE_FUZZ_SEED=$seed scripts/test.sh fuzz $seconds repeats it)"
  fuzz_one() { fuzz_target "$root/build-clang/fuzz/$1" "$each" "$seed"; }
  fuzz_log() { echo "$root/build-clang/$1.log"; }
  fuzz_summary() { echo "$(grep -E '^stat::number_of_executed_units' "$(fuzz_log "$1")" | grep -oE '[0-9]+$') executions"; }
  side_by_side fuzz "$at_once" fuzz_one fuzz_log fuzz_summary "${targets[@]##*/}"
}

# 64-bit Windows (build-windows/): GoogleTest built with MinGW-w64 from
# Debian's sources, the DLL and the unit tests, which CTest runs under Wine in
# the build's own prefix, and the zip, whose contents it lists.
windows() {
  need_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
  local dir=$root/build-windows toolchain=$root/cmake/mingw-w64-x86_64.cmake
  # However the tests end, nothing of Wine's is left running (the paths are
  # this function's, so they are written in now).
  # shellcheck disable=SC2064
  trap "'$root/scripts/wine.sh' stop '$dir/wine'" EXIT
  cmake -S /usr/src/googletest -B "$dir/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$dir/googletest/installed" \
    >/dev/null
  cmake --build "$dir/googletest" -j "$build_jobs" --target install >/dev/null
  build "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DGTest_DIR="$dir/googletest/installed/lib/cmake/GTest"
  # Under Wine a test that hangs fails in minutes, not CTest's 25.
  ctest --test-dir "$dir" --output-on-failure -L unit --timeout 300
  rm -f "$dir"/loosetype-*-win64.zip
  (cd "$dir" && cpack -G ZIP >/dev/null)
  local zip library
  zip=$(ls "$dir"/loosetype-*-win64.zip)
  unzip -l "$zip"
  # The Windows DBA's text names the library as the zip holds it and as its
  # install.sql registers it.
  library=$(unzip -p "$zip" '*/install.sql' | sed -n "s/.*SONAME '\([^']*\)'.*/\1/p" | sort -u)
  if ! unzip -l "$zip" "*/$library" >/dev/null ||
    ! unzip -p "$zip" '*/README-Windows.txt' | grep -qF "WHERE dl = '$library'"; then
    echo "windows: README-Windows.txt does not name $library, the zip's library as install.sql registers it"
    return 1
  fi
  echo "windows: README-Windows.txt names $library"
}

# The architectures `cross` builds for, by Debian's names.
CROSS_ARCHITECTURES=(arm64 armhf i386 ppc64el s390x riscv64)

# cross_unit ARCH: GoogleTest built from Debian's source for ARCH, then the
# library and its unit label, in build-cross/ARCH/; the label, its exports
# check read with the cross nm included, run under qemu-user with its memory
# bounded.
cross_unit() {
  local arch=$1 dir="$root/build-cross/$1"
  local toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/DebianCross.cmake" -DLOOSETYPE_ARCH="$arch")
  cmake -S /usr/src/googletest -B "$dir/googletest-build" "${toolchain[@]}" -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$dir/googletest" >/dev/null
  cmake --build "$dir/googletest-build" -j "$build_jobs" >/dev/null
  cmake --install "$dir/googletest-build" >/dev/null
  # AUTO: the sysroot has no client library, so the unit label alone.
  build "$dir/build" "${toolchain[@]}" -DLOOSETYPE_TESTS=AUTO -DCMAKE_PREFIX_PATH="$dir/googletest"
  arch_locales "$arch" "$dir/locales" "${TEST_LOCALES[@]}"
  (
    ulimit -v "$QEMU_MEMORY"
    # The architectures are what runs side by side: each one's tests in turn.
    QEMU_SET_ENV=LOCPATH="$dir/locales" ctest --test-dir "$dir/build" --output-on-failure \
      --no-tests=error --parallel 1 -L '^unit$'
  )
}

# cross [ARCH...]: cross_unit for each architecture (all by default), side by
# side, as many at once as tests run at once, the compilers shared among
# them; each one's log in build-cross/.
cross() {
  need_packages "${BUILD_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"
  local arches=("$@")
  [ ${#arches[@]} -gt 0 ] || arches=("${CROSS_ARCHITECTURES[@]}")
  local count=${#arches[@]}
  local at_once=$((test_jobs < count ? test_jobs : count))
  local build_jobs=$((build_jobs > at_once ? build_jobs / at_once : 1))
  mkdir -p "$root/build-cross"
  echo "== ${arches[*]}: $at_once at once, compilers each: $build_jobs"
  cross_logged() { cross_unit "$1" >"$(cross_log "$1")" 2>&1; }
  cross_log() { echo "$root/build-cross/$1.log"; }
  cross_summary() { grep -E 'tests passed' "$(cross_log "$1")"; }
  side_by_side cross "$at_once" cross_logged cross_log cross_summary "${arches[@]}"
}

case "${1:-}" in
  "") tests ;;
  unit | server | docs | clients | cluster | cluster-mysql | package | mtr | foreign | stress)
    tests "$1"
    ;;
  bench) "$root/scripts/bench.sh" "${2:-1000}" "${3:-3}" "${4:-10000}" ;;
  exports) exports ;;
  sanitizers) sanitizers ;;
  sanitized-server) sanitized_server ;;
  format) format ;;
  clang) clang_unit ;;
  fuzz) fuzz "${2:-}" ;;
  windows) windows ;;
  cross) cross "${@:2}" ;;
  *)
    # A kind of server run in a root: its label.
    if "$root/scripts/server.sh" kinds | grep -qxF -- "$1"; then tests "$1"; else usage; fi
    ;;
esac
