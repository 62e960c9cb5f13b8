# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Sourced by every script. `need_packages PKG...` installs the Debian packages
# that are missing, through sudo when not root, and does nothing when all are
# there. A package that an installed one provides is there: NodeSource's
# nodejs carries npm and conflicts with Debian's, which apt would install by
# removing it.
need_packages() {
  local missing=() p provided
  provided=$(dpkg-query -W -f='${db:Status-Abbrev}${Provides}\n' 2>/dev/null |
    sed -n 's/^ii *//p' | tr ',' '\n' | sed 's/^ *//; s/[ :].*//')
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      grep -qxF -- "$p" <<<"$provided" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  # apt's own lines (each download, unpack and setup) show how far a long
  # install has come.
  apt_get update -qq && apt_get install -y -q --no-install-recommends "${missing[@]}"
}

# `apt_get ARGS...` runs apt-get as root, unattended, all its lines on
# stderr. Another apt-get (tests side by side install at once) is waited for,
# up to 10 minutes: apt waits for dpkg's lock itself, and apt-get update,
# which fails at once while another holds the package lists, runs again.
apt_get() {
  local deadline=$((SECONDS + 600)) errors status said=
  errors=$(mktemp)
  while true; do
    status=0
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" \
      >&2 2>"$errors" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$errors" ||
      [ "$SECONDS" -ge "$deadline" ]; then
      break
    fi
    [ -n "$said" ] || echo "apt-get $1: waiting for another apt-get" >&2
    said=yes
    sleep 1
  done
  cat "$errors" >&2
  rm -f "$errors"
  return "$status"
}

# `as_root CMD...` runs CMD as root: through sudo when not root, which keeps
# none of the caller's environment but what CMD is given.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# `release_has PKG` answers whether this Debian release's archive has the
# package, as freshly updated package lists tell.
release_has() {
  apt_get update -qq && apt-cache show --no-all-versions "$1" >/dev/null 2>&1
}

# Each group's packages (BUILD_PACKAGES, SERVER_PACKAGES, ...), from the one
# list of them that configure's checks also read (scripts/packages).
deps_list=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/packages
for deps_group in $(awk '!/^#/ && NF { print $1 }' "$deps_list" | sort -u); do
  mapfile -t "${deps_group^^}_PACKAGES" < <(awk -v group="$deps_group" \
    '$1 == group { print $2 }' "$deps_list")
done
# The address space, in KiB as `ulimit -v` takes it, of every emulated process:
# unbounded, an emulated server can grow until the machine runs out of memory.
QEMU_MEMORY=8000000

# How many compilers a build runs at once, and how many tests or fuzz targets
# run side by side: CMake's and CTest's own settings when the environment
# sets them, so a shared or small machine can bound both; else every core.
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# `need_locale NAME` makes a locale such as de_DE.UTF-8 when it is missing.
need_locale() {
  local name=$1 normal
  normal=$(echo "$name" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$normal" && return 0
  need_packages locales
  echo "Making the locale $name" >&2
  as_root localedef -i "${name%%.*}" -f "${name#*.}" "$name"
}

# `arch_locales ARCH DIR NAME...` makes each locale (de_DE.UTF-8) in DIR, when
# missing, for the C library of the Debian architecture ARCH, which reads
# them from LOCPATH=DIR: this machine's locale archive is in its own byte
# order, which a big-endian machine's C library cannot read.
arch_locales() {
  local arch=$1 dir=$2 name endian
  shift 2
  need_packages locales dpkg-dev
  endian=$(dpkg-architecture -a "$arch" -qDEB_HOST_ARCH_ENDIAN 2>/dev/null)
  mkdir -p "$dir"
  for name in "$@"; do
    [ -d "$dir/$name" ] ||
      localedef --"$endian"-endian --no-archive -i "${name%%.*}" -f "${name#*.}" "$dir/$name"
  done
}

# usage: prints the calling script's header comment, which is its usage, and
# fails.
usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '/SPDX-License-Identifier/d; $d; s/^# \{0,1\}//' >&2
  exit 2
}
