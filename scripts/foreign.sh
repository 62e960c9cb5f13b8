#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Debian 12's packages for another architecture, run under qemu-user, on
# either Debian release: the packages and every package they depend on,
# fetched with apt-get download through an apt state of their own (this
# machine's sources with Debian 12's name for its release, and its keys;
# none of its lists or its dpkg database) and unpacked with dpkg-deb, one
# folder per architecture under build-foreign/ of this source tree. This
# machine's dpkg never learns of them. Every emulated server's address space
# is bounded (QEMU_MEMORY).
#
#   scripts/foreign.sh make ARCH [PACKAGE...]
#       fetches and unpacks the packages (arm64, s390x, ... as Debian names
#       the architecture) when they are missing, and lays out usr/ beside them
#   scripts/foreign.sh path ARCH         prints the architecture's folder
#   scripts/foreign.sh packages ARCH DIR PACKAGE...
#       fetches this machine's release's packages alone and unpacks each,
#       files and control files, into DIR/PACKAGE/
#   scripts/foreign.sh runner RELEASE
#       fetches and unpacks RELEASE's mysql-test-run for this machine's
#       architecture when it is missing (runner_make)
#   scripts/foreign.sh build ARCH OUT_DIR
#       cross-builds the library for ARCH (cmake/DebianCross.cmake) into the
#       host folder OUT_DIR, a CMake build folder
#
# In an architecture's folder: root/, the unpacked packages; locales/, the
# locale de_DE.UTF-8 in the architecture's byte order; usr/, what runs them:
# sbin/mariadbd, the server under qemu-user, and bin/mariadb-install-db, the
# packages' own script, which finds that server, the packages' data under
# share/, and this machine's option reader my_print_defaults. Sourced, this
# file only defines its functions.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

foreign_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

foreign_path() { echo "$foreign_source/build-foreign/$1"; }

# The release whose servers the tests run on every architecture: the one
# they are held to, whichever release this machine runs.
FOREIGN_RELEASE=bookworm
this_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# foreign_apt ARCH RELEASE CMD...: apt-get with a state of its own for the
# architecture and the release, whose sources are this machine's with its
# release's name (and its updates' and security's) made RELEASE.
foreign_apt() {
  local arch=$1 release=$2 state f
  state="$(foreign_path "$1")/apt-$2"
  shift 2
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources"
  [ -f "$state/status" ] || : >"$state/status"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.{list,sources}; do
    [ -f "$f" ] && sed "s/\<$this_release\>/$release/g" "$f" >"$state/sources/$(basename "$f")"
  done
  apt-get -qq -o Dir::State="$state" -o Dir::State::Lists="$state/lists" \
    -o Dir::State::status="$state/status" -o Dir::Cache="$state/cache" \
    -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$state/sources" \
    -o APT::Architecture="$arch" -o APT::Architectures="$arch" \
    -o APT::Sandbox::User="$(id -un)" "$@"
}

# foreign_unpack ARCH PACKAGE...: the packages and what they depend on, as
# apt would install them on an empty system, unpacked into root/.
foreign_unpack() {
  local arch=$1 dir
  dir=$(foreign_path "$arch")
  shift
  foreign_apt "$arch" "$FOREIGN_RELEASE" update
  local wanted
  wanted=$(foreign_apt "$arch" "$FOREIGN_RELEASE" install -s "$@" |
    sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1=\2/p')
  rm -rf "$dir/debs" "$dir/root.new"
  mkdir -p "$dir/debs" "$dir/root.new"
  # shellcheck disable=SC2086
  (cd "$dir/debs" && foreign_apt "$arch" "$FOREIGN_RELEASE" download $wanted)
  local deb
  for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir/root.new"; done
  rm -rf "$dir/root" "$dir/debs"
  mv "$dir/root.new" "$dir/root"
  echo "$FOREIGN_RELEASE" >"$dir/release"
}

foreign_make() {
  local arch=$1 dir
  shift
  need_packages qemu-user
  dir=$(foreign_path "$arch")
  mkdir -p "$dir"
  # One maker at a time per architecture, whatever asks.
  exec {foreign_lock}>"$dir.lock"
  flock "$foreign_lock"
  local p
  for p in "$@"; do
    [ -f "$dir/root/usr/share/doc/$p/copyright" ] &&
      [ "$(cat "$dir/release" 2>/dev/null)" = "$FOREIGN_RELEASE" ] || {
      echo "foreign.sh: fetching $* for $arch" >&2
      foreign_unpack "$arch" "$@"
      break
    }
  done
  arch_locales "$arch" "$dir/locales" de_DE.UTF-8
  mkdir -p "$dir/usr/bin" "$dir/usr/sbin"
  ln -sfn ../root/usr/share "$dir/usr/share"
  ln -sfn /usr/bin/my_print_defaults "$dir/usr/bin/my_print_defaults"
  local qemu
  qemu=$(cmake -DLOOSETYPE_ARCH="$arch" -P "$foreign_source/cmake/DebianCross.cmake" 2>&1)
  # The first argument stays first: the script reads --no-defaults only there.
  printf '#!/bin/sh\nexec bash %q "$@" --basedir=%q\n' \
    "$dir/root/usr/bin/mariadb-install-db" "$dir/usr" >"$dir/usr/bin/mariadb-install-db"
  # The C library sees this machine's cores and would reserve 64 MiB of
  # address space for up to eight malloc arenas a core, more than the bound
  # allows a server of many threads; four arenas are used and reserved.
  printf '#!/bin/sh\nulimit -v %s\nexec %q -L %q -E LOCPATH=%q -E MALLOC_ARENA_MAX=4 %q "$@"\n' \
    "$QEMU_MEMORY" "$qemu" "$dir/root" "$dir/locales" "$dir/root/usr/sbin/mariadbd" \
    >"$dir/usr/sbin/mariadbd"
  chmod 755 "$dir/usr/bin/mariadb-install-db" "$dir/usr/sbin/mariadbd"
  flock -u "$foreign_lock"
}

# runner_make RELEASE: MariaDB's mysql-test-run of RELEASE (this machine's,
# or FOREIGN_RELEASE's for the emulated servers) for this machine's
# architecture: the release's mariadb-* packages that MTR_PACKAGES take,
# unpacked alone into runner_path RELEASE's root/ and run on this machine's
# libraries, which are installed where missing. Installed, mariadb-test
# would take mariadb-server, which starts and enables a system service. Its
# usr/bin also holds the server's Galera state transfer scripts.
runner_path() { foreign_path "runner-$1"; }
runner_make() {
  local release=$1 dir arch wanted deb libs=() lib
  dir=$(runner_path "$release")
  arch=$(dpkg --print-architecture)
  mkdir -p "$dir"
  exec {runner_lock}>"$dir.lock"
  flock "$runner_lock"
  if [ ! -f "$dir/root/usr/share/doc/${MTR_PACKAGES[0]}/copyright" ]; then
    echo "foreign.sh: fetching $release's mysql-test-run" >&2
    foreign_apt "$arch" "$release" update
    wanted=$(foreign_apt "$arch" "$release" install -s "${MTR_PACKAGES[@]}" |
      sed -n 's/^Inst \(mariadb-[^ ]*\) (\([^ ]*\) .*/\1=\2/p')
    rm -rf "$dir/debs" "$dir/root.new"
    mkdir -p "$dir/debs" "$dir/root.new"
    # shellcheck disable=SC2086
    (cd "$dir/debs" && foreign_apt "$arch" "$release" download $wanted)
    for deb in "$dir"/debs/*.deb; do
      dpkg-deb -x "$deb" "$dir/root.new"
      mapfile -t -O "${#libs[@]}" libs < <(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' |
        sed 's/^ *//; s/[ :(].*//' | grep '^lib')
    done
    # Another release's libraries under this release's names, where it has them.
    apt_get update -qq
    local have=()
    for lib in $(printf '%s\n' "${libs[@]}" | sort -u); do
      ! apt-cache show --no-all-versions "$lib" >/dev/null 2>&1 || have+=("$lib")
    done
    need_packages "${have[@]}"
    rm -rf "$dir/root" "$dir/debs"
    mv "$dir/root.new" "$dir/root"
  fi
  flock -u "$runner_lock"
}

# foreign_packages ARCH DIR PACKAGE...: the packages alone, each unpacked
# whole with its control files into DIR/PACKAGE/, as dpkg-shlibdeps reads a
# package being built: their libraries' symbols files name the packages
# themselves, where the cross compilers' copies name their own.
foreign_packages() {
  local arch=$1 out=$2 deb
  shift 2
  [ -n "$(ls "$(foreign_path "$arch")/apt-$this_release/lists" 2>/dev/null | grep Packages)" ] ||
    foreign_apt "$arch" "$this_release" update
  rm -rf "$out"
  mkdir -p "$out/debs"
  (cd "$out/debs" && foreign_apt "$arch" "$this_release" download "$@")
  for deb in "$out"/debs/*.deb; do dpkg-deb -R "$deb" "$out/$(dpkg-deb -f "$deb" Package)"; done
  rm -rf "$out/debs"
}

foreign_build() {
  local arch=$1 out=$2
  need_packages "${BUILD_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"
  cmake -S "$foreign_source" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$foreign_source/cmake/DebianCross.cmake" \
    -DLOOSETYPE_ARCH="$arch" -DLOOSETYPE_TESTS=OFF -DLOOSETYPE_WERROR="${LOOSETYPE_WERROR:-ON}" \
    >/dev/null
  cmake --build "$out" -j "$build_jobs" >/dev/null
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  command=${1:-}
  [ $# -gt 0 ] && shift
  case "$command" in
    make) foreign_make "$@" ;;
    path) foreign_path "$@" ;;
    packages) foreign_packages "$@" ;;
    build) foreign_build "$@" ;;
    runner) runner_make "$@" ;;
    *) usage ;;
  esac
fi
