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

# What building and testing the library takes.
BUILD_PACKAGES=(cmake make g++ binutils libboost-date-time-dev libgtest-dev)
# What the private server and the tests through SQL take.
SERVER_PACKAGES=(mariadb-server mariadb-client libmariadb-dev libmariadbd-dev)
# This machine's MariaDB's own mysql-test-run, which runs the golden files.
MTR_PACKAGES=(mariadb-test)
# What the replica and the Galera cluster take: Galera, and its rsync state
# transfer with a tool that finds the listening rsync daemon.
CLUSTER_PACKAGES=(galera-4 rsync lsof)
# The client libraries the clients tests call the functions through, and
# Node.js with npm, which installs Node.js's connectors into the build:
# Connector/J needs JNA for a Unix socket and a JDK to run from its source file;
# PyQt5's QtSql reaches MariaDB through Qt's QMYSQL plugin (libqt5sql5-mysql).
CLIENT_PACKAGES=(python3-mysqldb python3-pymysql python3-sqlalchemy python3-pandas python3-django
  python3-pyqt5 python3-pyqt5.qtsql libqt5sql5-mysql php-cli php-mysql
  libdbd-mariadb-perl libdbd-mysql-perl nodejs npm libmariadb-java libjna-java default-jdk-headless
  golang-go golang-github-go-sql-driver-mysql-dev ruby-mysql2 odbc-mariadb python3-pyodbc
  r-cran-rmysql tcl8.6-tdbc-mysql lua5.4 lua-sql-mysql)
CLIENT_PACKAGES+=(python3-pyqt6 libqt6sql6-mysql python3-aiomysql)  # PyQt6 with Qt 6 SQL, aiomysql
# What the clang builds take: the compiler, and its sanitizer and fuzzer runtimes
# (for the release's own clang, under a name every release has), and
# llvm-symbolizer, through which those runtimes name a report's functions,
# as the leak suppressions (tests/unit/lsan.supp) are written.
CLANG_PACKAGES=(clang libclang-rt-dev llvm)
# What the Windows build takes: MinGW-w64's C++ compiler, GoogleTest's sources
# to build for it, the server's header its records are checked against, Wine
# to run its tests, and unzip to list its zip.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest libmariadbd-dev wine64 unzip)
# What building and checking the Debian package takes: dpkg-shlibdeps and
# dpkg-buildflags, and lintian.
PACKAGE_PACKAGES=(dpkg-dev lintian)
# What building for other architectures takes: Debian's cross compilers, for
# arm64, armhf, i386, ppc64el, s390x and riscv64 (cmake/DebianCross.cmake), and
# qemu-user, which runs what they build; googletest's source, built for each;
# what makes their locales (arch_locales).
CROSS_PACKAGES=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu
  g++-powerpc64le-linux-gnu g++-s390x-linux-gnu g++-riscv64-linux-gnu qemu-user googletest
  dpkg-dev locales)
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
