#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Debian roots for servers other than this machine's own: one folder per suite,
# made with debootstrap from the mirror this machine's apt already uses, and
# kept for reuse under $LOOSETYPE_ROOTS (/var/tmp/loosetype-roots unless set),
# outside any work tree. Making and entering a root takes root; when not root
# it goes through sudo.
#
#   scripts/root.sh make SUITE [PACKAGE...]
#       makes the root for SUITE (trixie, unstable, ...) if it is missing, then
#       installs whichever of the packages it lacks; run again, it only adds
#       what is missing. e.g. scripts/root.sh make unstable mysql-server-core
#       A SUITE written NAME@SUITE (package@trixie) is a root of that suite
#       of its own, apart from the suite's plain root, whose packages others
#       may be changing meanwhile.
#   scripts/root.sh refresh SUITE        updates the root's packages to its suite's
#   scripts/root.sh path SUITE           prints the root's folder
#   scripts/root.sh run [--bind DIR]... [--as-caller] SUITE CMD...
#       runs CMD inside the root as root (with --as-caller, as the caller's
#       user and group ids, which the root need not know), in a mount
#       namespace of its own that has /proc, /dev and each DIR (a host folder,
#       seen inside at the same path) mounted for as long as CMD runs, and
#       unmounted with it however it ends. CMD's pid is the one this command
#       started with (exec all along). CMD starts in the current folder where
#       the root sees it (a bound one), else in /.
#   scripts/root.sh throwaway [--bind DIR]... SUITE CHANGES CMD...
#       runs CMD as root, as run does, in a copy of SUITE's root made for it
#       alone: an overlay whose every change (a package installed, a file in
#       /usr/lib/mysql/plugin) goes to the host folder CHANGES, which is
#       emptied first and removed after; the root itself, and the machine,
#       stay as they were. The roots' folder is seen inside too, so that CMD
#       can run the other roots' servers.
#   scripts/root.sh build SUITE OUT_DIR
#       builds the library from this source tree with the root's own compiler
#       and Boost (installing them first), as the caller; loosetype.so lands in
#       the host folder OUT_DIR, built there as a CMake build folder.
#
# Inside each root a /usr/sbin/policy-rc.d that exits 101 keeps packages from
# starting services. Sourced, this file only defines its functions and ROOT_*.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

root_sudo=()
[ "$(id -u)" -eq 0 ] || root_sudo=(sudo)
ROOTS=${LOOSETYPE_ROOTS:-/var/tmp/loosetype-roots}
# What building the library inside a root takes.
ROOT_BUILD_PACKAGES=(cmake make g++ libboost-date-time-dev)

root_path() { echo "$ROOTS/$1"; }

# The Debian mirror of this machine's own apt sources, in either format: the
# first archive (not the security one) that they name.
root_mirror() {
  local uri
  uri=$({
    sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | tr ' ' '\n'
    sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\{0,1\}\([^[:space:]]\+\).*/\2/p' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
  } | grep -E '^https?://[^[:space:]]+/debian/?$' | head -n 1) || true
  if [ -z "$uri" ]; then
    echo "root.sh: no Debian archive found in this machine's apt sources" >&2
    return 1
  fi
  echo "$uri"
}

# root_apt SUITE CMD...: a package command inside the root, unattended.
root_apt() {
  local suite=$1
  shift
  (root_run "$suite" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@")
}

root_make() {
  local suite=$1 root
  shift
  root=$(root_path "$suite")
  "${root_sudo[@]}" mkdir -p "$ROOTS"
  # One maker at a time per suite, whichever work tree and user asks: the
  # lock is root's file, which anyone can open to read, and lock.
  "${root_sudo[@]}" touch "$ROOTS/$suite.lock"
  exec {root_lock}<"$ROOTS/$suite.lock"
  flock "$root_lock"
  if [ ! -x "$root/usr/bin/apt-get" ]; then
    local mirror
    mirror=$(root_mirror)
    need_packages debootstrap
    "${root_sudo[@]}" rm -rf "$root.new"
    echo "root.sh: debootstrap ${suite##*@} into $root" >&2
    "${root_sudo[@]}" /usr/sbin/debootstrap --variant=minbase "${suite##*@}" "$root.new" "$mirror" 2>&1 |
      "${root_sudo[@]}" tee "$ROOTS/$suite.debootstrap.log" >&2 || {
      echo "root.sh: debootstrap failed; the end of its log:" >&2
      tail -n 20 "$ROOTS/$suite.debootstrap.log" >&2
      return 1
    }
    printf '#!/bin/sh\nexit 101\n' | "${root_sudo[@]}" tee "$root.new/usr/sbin/policy-rc.d" >/dev/null
    "${root_sudo[@]}" chmod 755 "$root.new/usr/sbin/policy-rc.d"
    "${root_sudo[@]}" mv "$root.new" "$root"
  fi
  # debootstrap writes no /etc/hosts, and a root then knows no localhost, on
  # which mysql-test-run listens for its workers.
  [ -f "$root/etc/hosts" ] ||
    printf '127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n' |
    "${root_sudo[@]}" tee "$root/etc/hosts" >/dev/null
  local missing=() p
  for p in "$@"; do
    root_apt "$suite" dpkg-query -W -f='${Status}' "$p" 2>/dev/null |
      grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "root.sh: installing into $suite: ${missing[*]}" >&2
    # unstable's Release file may be past its Valid-Until.
    root_apt "$suite" apt-get -qq -o Acquire::Check-Valid-Until=false update &&
      root_apt "$suite" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
  fi
  flock -u "$root_lock"
}

root_refresh() {
  local suite=$1
  root_apt "$suite" apt-get -qq -o Acquire::Check-Valid-Until=false update &&
    root_apt "$suite" apt-get full-upgrade -y -qq --no-install-recommends >/dev/null
}

# The namespace's own script: mounts, then becomes CMD inside the root.
# shellcheck disable=SC2016
root_enter='
  root=$1 binds=$2 cwd=$3 user=$4 overlay=$5
  shift 5
  # The root a mount of its own, the overlay or else itself: inside it, / is
  # then a mount point, which a root within it needs for a namespace of its
  # own (private propagation).
  if [ -n "$overlay" ]; then
    mount -t overlay overlay -o "$overlay" "$root"
  else
    mount --bind "$root" "$root"
  fi
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  while IFS= read -r dir; do
    [ -n "$dir" ] || continue
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
  done <<<"$binds"
  exec /usr/sbin/chroot ${user:+--userspec="$user"} "$root" \
    /bin/sh -c "cd \"\$0\" 2>/dev/null || cd /; exec \"\$@\"" "$cwd" "$@"'

root_run() {
  local binds="" dir user="" changes=""
  while true; do
    case "${1:-}" in
      --changes)
        changes=$2
        shift 2
        ;;
      --bind)
        dir=$(cd "$2" && pwd)
        binds+="$dir"$'\n'
        shift 2
        ;;
      --as-caller)
        user=$(id -u):$(id -g)
        shift
        ;;
      *) break ;;
    esac
  done
  local root
  root=$(root_path "$1")
  shift
  if [ ! -x "$root/usr/bin/apt-get" ]; then
    echo "root.sh: no root at $root (scripts/root.sh make)" >&2
    return 1
  fi
  local overlay=""
  if [ -n "$changes" ]; then
    overlay=lowerdir=$root,upperdir=$changes/upper,workdir=$changes/work
    root=$changes/root
  fi
  exec "${root_sudo[@]}" unshare --mount --propagation private \
    bash -c "$root_enter" root.sh "$root" "$binds" "$PWD" "$user" "$overlay" "$@"
}

root_throwaway() {
  local binds=()
  while [ "${1:-}" = --bind ]; do
    binds+=(--bind "$2")
    shift 2
  done
  local suite=$1 changes=$2 status=0
  shift 2
  "${root_sudo[@]}" mkdir -p "$ROOTS"
  "${root_sudo[@]}" rm -rf "$changes"
  mkdir -p "$changes"
  changes=$(cd "$changes" && pwd)
  mkdir "$changes/upper" "$changes/work" "$changes/root"
  (root_run "${binds[@]}" --bind "$ROOTS" --changes "$changes" "$suite" "$@") || status=$?
  "${root_sudo[@]}" rm -rf "$changes"
  return "$status"
}

root_build() {
  local suite=$1 out=$2 source
  source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  root_make "$suite" "${ROOT_BUILD_PACKAGES[@]}"
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  (root_run --bind "$source" --bind "$out" --as-caller "$suite" sh -c \
    'cmake -S "$1" -B "$2" -DLOOSETYPE_TESTS=OFF >/dev/null && cmake --build "$2" -j "$3"' \
    build "$source" "$out" "$build_jobs")
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  command=${1:-}
  [ $# -gt 0 ] && shift
  case "$command" in
    make) root_make "$@" ;;
    refresh) root_refresh "$@" ;;
    path) root_path "$@" ;;
    run) root_run "$@" ;;
    build) root_build "$@" ;;
    throwaway) root_throwaway "$@" ;;
    *)
      usage
      ;;
  esac
fi
