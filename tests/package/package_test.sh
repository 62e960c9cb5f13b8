#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian package as a DBA uses it, on this machine's own dpkg: two builds
# of scripts/package.sh (VERSION and VERSION+1) that lintian passes, and one
# cross-built for arm64 whose files and Depends match this machine's; dpkg
# installs the first; the packaged scripts register the functions on a private
# server started on the packaged plugin directory, where a virtual column, a
# view and a DEFAULT use them; dpkg upgrades to the second while the server
# has the library loaded, and the server keeps answering, with no signal in
# its log, its mapped library the replaced file, and answers after a restart
# with no re-registration, its mapped library the new file; the packaged
# uninstall script removes the functions and dpkg removes the package.
#   tests/package/package_test.sh WORK_DIR VERSION
# with LOOSETYPE_SAMPLE_CALLS and LOOSETYPE_SAMPLE_ANSWERS in the environment,
# each function's sample call as a SELECT's values and their answers,
# space-separated (cmake/Functions.cmake; CTest sets them).
# The packages are built and checked on this machine; dpkg and the server run
# in a throwaway root of this machine's release (tests/package/in_root.sh),
# whose dpkg and plugin directory are its own, WORK_DIR/root holding its
# changes while it runs: the machine's packages and /usr/lib/mysql/plugin
# stay as they were.
# It needs root or sudo without a password (else it is skipped, code 77).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
calls=${LOOSETYPE_SAMPLE_CALLS:?set by CTest}
sample_answers=${LOOSETYPE_SAMPLE_ANSWERS:?set by CTest}
plugins=/usr/lib/mysql/plugin
. "$root/tests/support/checks.sh"
package_rights package_test

# In the root: package_test.sh --in-root VERSION FIRST SECOND
in_root() {
  local version=$1 first=$2 second=$3
  # The server's folder is short whatever the build folder's path, for its socket.
  server=$(mktemp -d "${TMPDIR:-/tmp}/loosetype-package.XXXXXX")
  installed=no
  # However the test ends: the server stopped and its folder gone, the package
  # removed.
  cleanup() {
    local rc=$?
    set +e
    "$root/scripts/server.sh" stop "$server"
    [ "$rc" -eq 0 ] || tail -n 20 "$server/error.log" 2>/dev/null
    rm -rf "$server"
    [ "$installed" = yes ] && "${sudo[@]}" dpkg -r loosetype >/dev/null
  }
  trap cleanup EXIT

  sql() { "$root/scripts/server.sh" client "$server" --batch --skip-column-names "$@"; }
  # What each kind of object answers: a direct call, the virtual column, the
  # view, and the defaults of a new row.
  answers() {
    sql -e "DELETE FROM up.d; INSERT INTO up.d (raw) VALUES ('x');
            SELECT CONCAT_WS(' ', $calls,
              (SELECT GROUP_CONCAT(v ORDER BY raw) FROM up.t),
              (SELECT GROUP_CONCAT(v ORDER BY raw) FROM up.vw),
              (SELECT CONCAT_WS(' ', n, s) FROM up.d))"
  }
  expected="$sample_answers 1,0 1,0 1 2023-01-05"

  "${sudo[@]}" dpkg -i "$first" >/dev/null
  installed=yes
  check "installed version" "$version" "$(dpkg-query -W -f='${Version}' loosetype)"
  "$root/scripts/server.sh" start "$server" "$plugins"
  sql </usr/share/loosetype/install.sql
  sql -e "CREATE DATABASE up;
          CREATE TABLE up.t (raw VARCHAR(20), v INT AS (IsDate(raw)) VIRTUAL);
          INSERT INTO up.t (raw) VALUES ('2023-12-25'), ('nope');
          CREATE VIEW up.vw AS SELECT raw, IsDate(raw) AS v FROM up.t;
          CREATE TABLE up.d (raw VARCHAR(20), n INT DEFAULT (IsNumeric('12')),
                             s VARCHAR(10) DEFAULT (ymdToDate(23, 1, 5)))"
  check "answers after install" "$expected" "$(answers)"

  # Which file the server runs, as its mapped library shows: the one dpkg
  # replaced while a mapping of it ends in (deleted), else the one in place.
  loaded() {
    local maps
    maps=$(grep "$plugins/loosetype\.so" "/proc/$(cat "$server/mysqld.pid")/maps") || { echo none && return; }
    if grep -q '(deleted)$' <<<"$maps"; then echo replaced; else echo "in place"; fi
  }
  pid=$(cat "$server/mysqld.pid")
  inode=$(stat -c %i "$plugins/loosetype.so")
  check "the server's library before the upgrade" "in place" "$(loaded)"
  "${sudo[@]}" dpkg -i "$second" >/dev/null
  check "upgraded version" "$version+1" "$(dpkg-query -W -f='${Version}' loosetype)"
  check "dpkg put a new file in place" yes "$([ "$(stat -c %i "$plugins/loosetype.so")" != "$inode" ] && echo yes)"
  check "answers after the upgrade, from the loaded library" "$expected" "$(answers)"
  check "the same server process" yes "$(kill -0 "$pid" 2>/dev/null && echo yes)"
  check "the server's library after the upgrade" replaced "$(loaded)"
  "$root/scripts/server.sh" stop "$server"
  "$root/scripts/server.sh" start "$server" "$plugins"
  check "answers after a restart, from the new file" "$expected" "$(answers)"
  check "the server's library after a restart" "in place" "$(loaded)"

  sql -e "DROP DATABASE up"
  # The uninstall refuses while another client is connected, as the last
  # client may be for a moment after it ends: run it again, as a DBA would.
  deadline=$((SECONDS + 30))
  until sql </usr/share/loosetype/uninstall.sql 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.1
  done
  check "registered after uninstall.sql" 0 "$(sql -e 'SELECT COUNT(*) FROM mysql.func')"
  # Registered again, the package is removed all the same, and its removal
  # says, before the file goes, what then fails and which script to run first,
  # naming the server's process, which has the library loaded.
  sql </usr/share/loosetype/install.sql
  pid=$(cat "$server/mysqld.pid")
  rc=0
  removal=$("${sudo[@]}" dpkg -r loosetype 2>&1 >/dev/null) || rc=$?
  installed=no
  check "dpkg -r with the functions registered succeeds" 0 "$rc"
  said() { tr -s '[:space:]' ' ' <<<"$removal" | grep -qF "$1" && echo yes; }
  check "its removal says what then fails" yes "$(said "error 1305, views that use them with 1584")"
  check "its removal names the script to run first" yes \
    "$(said "Run /usr/share/loosetype/uninstall.sql on each MariaDB server")"
  check "its removal names the server's process" yes \
    "$(tr -s '[:space:]' ' ' <<<"$removal" | grep -qE "Running processes( [0-9]+)* $pid( [0-9]+)* have it loaded" && echo yes)"
  check "files left after dpkg -r" "" "$(ls "$plugins/loosetype.so" /usr/share/loosetype 2>/dev/null)"
  check "the server answers" 1 "$(sql -e 'SELECT 1')"
  check "signals in the server's log" 0 "$(grep -c 'got signal' "$server/error.log" || true)"

  echo "package, in its root: $failures failed"
  [ "$failures" -eq 0 ]
}
if [ "${1:-}" = --in-root ]; then
  shift
  in_root "$@"
  exit
fi

work=$1
version=$2
rm -rf "$work"
mkdir -p "$work"
first=$("$root/scripts/package.sh" "$version" "$work/build-1" | tail -n 1)
second=$("$root/scripts/package.sh" "$version+1" "$work/build-2" | tail -n 1)
check "package names" "loosetype_${version}_$(dpkg --print-architecture).deb \
loosetype_${version}+1_$(dpkg --print-architecture).deb" "$(basename "$first") $(basename "$second")"
for deb in "$first" "$second"; do
  rc=0
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || rc=$?
  grep -v '^running with root' <<<"$report" || true
  check "lintian passes $(basename "$deb")" 0 "$rc"
done

# The package cross-built for arm64, checked where it cannot be installed:
# lintian passes it; it holds the same files as this machine's, with the
# same modes and owners; its library is arm64's; it depends on the same
# packages (the versions are what arm64's own symbols files say).
contents() { dpkg-deb --contents "$1" | awk '{print $1, $2, $6}'; }
depends() { dpkg-deb --field "$1" Depends | sed 's/ ([^)]*)//g'; }
arm64=$("$root/scripts/package.sh" arm64 "$version" "$work/build-arm64" | tail -n 1)
check "arm64 package name" "loosetype_${version}_arm64.deb" "$(basename "$arm64")"
rc=0
report=$(lintian --fail-on error,warning "$arm64" 2>&1) || rc=$?
grep -v '^running with root' <<<"$report" || true
check "lintian passes $(basename "$arm64")" 0 "$rc"
check "arm64 package's files" "$(contents "$first")" "$(contents "$arm64")"
dpkg-deb --extract "$arm64" "$work/arm64"
check "arm64 package's library" AArch64 \
  "$(readelf -h "$work/arm64$plugins/loosetype.so" | sed -n 's/^ *Machine: *//p')"
check "arm64 package's Depends, by name" "$(depends "$first")" "$(depends "$arm64")"

rc=0
"$root/tests/package/in_root.sh" --bind "$work" "$work/root" "$0" --in-root "$version" \
  "$first" "$second" || rc=$?
check "installed, upgraded and removed in a root of its own" 0 "$rc"
echo "package: $failures failed"
[ "$failures" -eq 0 ]
