#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a test that installs the package, as root, in a throwaway copy of a
# root of this machine's own Debian release (scripts/root.sh throwaway), so
# that neither the machine's packages nor its /usr/lib/mysql/plugin change,
# and two runs side by side each have their own dpkg. The root holds what
# building the package and serving it take; it is made once and kept.
#   tests/package/in_root.sh [--bind DIR]... CHANGES CMD...
# CHANGES: the host folder that holds the copy's changes while CMD runs,
# removed after. The source tree and each DIR are seen at their own paths,
# and the environment's LOOSETYPE_* variables reach CMD.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/root.sh"
if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
  echo "in_root.sh: a root takes root, or sudo without a password"
  exit 77
fi
binds=(--bind "$root")
while [ "$1" = --bind ]; do
  binds+=(--bind "$2")
  shift 2
done
changes=$1
shift
# A root of its own: the suite's plain root may be a server kind's, whose
# packages its tests change while a copy of it would be read.
suite=package@$(. /etc/os-release && echo "$VERSION_CODENAME")
# The private server needs the server's programs and its client alone.
root_make "$suite" "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" mariadb-server-core \
  mariadb-client
# sudo, when not root, keeps no environment of the caller's.
passed=()
for name in "${!LOOSETYPE_@}"; do passed+=("$name=${!name}"); done
root_throwaway "${binds[@]}" "$suite" "$changes" env "${passed[@]}" "$@"
