# shellcheck shell=bash disable=SC2034
# SPDX-License-Identifier: Apache-2.0
# What the shell tests share, sourced.

failures=0

# check WHAT EXPECTED GOT: one verdict, printed; a difference is counted in
# failures and shown.
check() {
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    failures=$((failures + 1))
    echo "FAIL $1"
    diff <(echo "$2") <(echo "$3") || true
  fi
}

# package_rights TEST: what a test that installs the package needs, or it is
# skipped (code 77): root, or sudo without a password (then sudo holds
# `sudo -n`, for dpkg and apt), and no loosetype package installed, which
# the test did not install and leaves alone.
package_rights() {
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || { echo "$1: needs root or sudo without a password"; exit 77; }
    sudo=(sudo -n)
  fi
  if dpkg-query -W -f='${Status}' loosetype 2>/dev/null | grep -q installed; then
    echo "$1: a loosetype package is installed here; the test leaves it alone"
    exit 77
  fi
}
