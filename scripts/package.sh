#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package loosetype_VERSION_ARCH.deb with CPack in a build
# folder of its own, with Debian's compiler and linker hardening flags, and
# prints the package's path as its last line. It installs the Debian packages
# it is missing (through sudo when not root).
#   scripts/package.sh [ARCH] [VERSION [BUILD_DIR]]
#       ARCH: another architecture of Debian 12 (arm64, armhf, i386, ppc64el,
#       s390x), cross-built with cmake/DebianCross.cmake, its Depends read
#       from that architecture's own libc6, libstdc++6 and libgcc-s1
#       packages (scripts/foreign.sh); VERSION: the project's own by default;
#       BUILD_DIR: build-package/ (build-package-ARCH/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/foreign.sh"
arch=
case "${1:-}" in [a-z]*) arch=$1 && shift ;; esac
version=${1:-}
build=${2:-$root/build-package${arch:+-$arch}}

need_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
versioned=(-ULOOSETYPE_PACKAGE_VERSION)  # the project's version
[ -n "$version" ] && versioned=(-DLOOSETYPE_PACKAGE_VERSION="$version")
# dpkg-buildflags and dpkg-shlibdeps answer for the architecture that
# DEB_HOST_ARCH names.
crossed=()
if [ -n "$arch" ]; then
  need_packages "${CROSS_PACKAGES[@]}"
  export DEB_HOST_ARCH=$arch
  # dpkg-shlibdeps looks for each library the package links in these
  # packages first, and takes its dependency from their symbols files.
  foreign_packages "$arch" "$build/libraries" libc6 libstdc++6 libgcc-s1
  multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  libraries=()
  for dir in "$build"/libraries/*/{,usr/}lib/"$multiarch"; do
    [ -d "$dir" ] && libraries+=("$dir")
  done
  crossed=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/DebianCross.cmake" -DLOOSETYPE_ARCH="$arch"
    -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE="$arch" -DCPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS="$(IFS=';' && echo "${libraries[*]}")")
fi
# The package's files and folders must read as 0644 and 0755 whatever the
# caller's umask.
umask 022
# dpkg-buildflags answers the flags Debian builds its own packages with.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOOSETYPE_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DLOOSETYPE_PLUGIN_DIR=/usr/lib/mysql/plugin \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  "${versioned[@]}" "${crossed[@]}" >/dev/null
cmake --build "$build" -j "$build_jobs" >/dev/null
rm -f "$build"/loosetype_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/loosetype_*.deb
