#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package loosetype_VERSION_ARCH.deb with CPack in a build
# folder of its own, with Debian's compiler and linker hardening flags, and
# prints the package's path as its last line. It installs the Debian packages
# it is missing (through sudo when not root).
#   scripts/package.sh [VERSION [BUILD_DIR]]   VERSION: the project's own by
#                                              default; BUILD_DIR: build-package/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
version=${1:-}
build=${2:-$root/build-package}

need_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
versioned=(-ULOOSETYPE_PACKAGE_VERSION)  # the project's version
[ -n "$version" ] && versioned=(-DLOOSETYPE_PACKAGE_VERSION="$version")
# The package's files and folders must read as 0644 and 0755 whatever the
# caller's umask.
umask 022
# dpkg-buildflags answers the flags Debian builds its own packages with.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOOSETYPE_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DLOOSETYPE_PLUGIN_DIR=/usr/lib/mysql/plugin \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  "${versioned[@]}" >/dev/null
cmake --build "$build" -j "$build_jobs" >/dev/null
rm -f "$build"/loosetype_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/loosetype_*.deb
