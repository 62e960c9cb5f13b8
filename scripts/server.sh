#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A throwaway server of the project's own, for trying the functions and for the
# tests through SQL. Everything it has lives in one folder: its data
# directory, its Unix socket, its log. It reads no configuration file, opens
# no network port and never touches a system server or its data.
#
# KIND is the server: `mariadb`, this machine's own (the default), one run
# from Debian's packages inside a root that scripts/root.sh makes and keeps,
# as scripts/root-kinds lists them: `mariadb-10.5` (bullseye), `mariadb-11.8`
# (trixie) and `mysql-9.7` (unstable), or Debian 12's MariaDB
# for another architecture under qemu-user, unpacked by scripts/foreign.sh:
# `mariadb-arm64` and `mariadb-s390x`. PLUGIN_DIR and DIR are host folders; a
# root's server sees them at the same paths, and its socket too. Every server
# runs as the caller. The machine's MariaDB, as an emulated one, checks the
# caller's account of the same name (root's too) through the socket's peer
# credentials; a root knows no account of the caller's, so a root's server is
# reached as the account root, made without a password (MariaDB's by
# mariadb-install-db's normal authentication, MySQL's by
# `mysqld --initialize-insecure`) and reachable only through the socket in
# DIR, which only its owner may enter.
#
#   scripts/server.sh start [KIND] DIR PLUGIN_DIR   make DIR, start, wait until it answers
#   scripts/server.sh stop DIR                      stop it cleanly and wait
#   scripts/server.sh client DIR [ARGS...]          the kind's own client, connected, in the current folder
#                                                   (a script on stdin, ARGS as for it)
#   scripts/server.sh dump DIR [ARGS...]            the kind's own dump tool, connected, likewise
#   scripts/server.sh prepare KIND OUT_DIR         make the kind's root (when missing) with
#                                                   the tests' de_DE.UTF-8 locale, and build
#                                                   the library in it into OUT_DIR; for an
#                                                   architecture, fetch its server and
#                                                   cross-build the library into OUT_DIR
#   scripts/server.sh mtr [KIND] PLUGIN_DIR VAR_DIR [ARGS...]
#                                                   the golden files of tests/mtr run by
#                                                   the kind's own mysql-test-run (its
#                                                   package added when missing), which
#                                                   starts private servers of its own with
#                                                   networking off, loading PLUGIN_DIR, in
#                                                   side-by-side workers, its files in
#                                                   VAR_DIR; ARGS go to it (test names,
#                                                   --record)
#   scripts/server.sh kinds                         the kinds run in a root, one a line
#   scripts/server.sh run [KIND] PLUGIN_DIR CMD...  start in a new folder under
#                                                   PLUGIN_DIR, run CMD with
#                                                   LOOSETYPE_SOCKET, LOOSETYPE_SQL_USER,
#                                                   LOOSETYPE_SERVER_DIR and
#                                                   LOOSETYPE_SERVER_KIND set, stop
#                                                   the server however CMD ends
#
# With LOOSETYPE_SERVER_PRELOAD naming a sanitizer's runtime (libasan.so), the
# machine's MariaDB starts with it preloaded, for a library built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and stops at the first
# finding; run then fails when the server's log or reports hold one.
set -euo pipefail
. "$(dirname "$0")/servers.sh"

kind_of() { cat "$1/kind" 2>/dev/null || echo mariadb; }

# The server's installed defaults, but for what a private server of the tests
# needs otherwise, each for the reason beside it.
server_options() {
  local kind=$1 dir=$2 user=()
  # A server refuses to run as root unless told.
  if [ "$(id -u)" -eq 0 ]; then user=(--user=root); fi
  # All it has in DIR, none of the system server's places; reached through
  # the socket alone (networking off).
  echo --no-defaults --datadir="$dir/data" --socket="$dir/mysqld.sock" \
    --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" --tmpdir="$dir/tmp" \
    --skip-networking "${user[@]}"
  # Without a folder for files mysqld aborts; its X Plugin would listen on a
  # TCP port and on a socket of the system's.
  case "$kind" in mysql-*) echo --secure-file-priv="$dir/files" --mysqlx=OFF ;; esac
}

client() {
  local dir=$1
  shift
  kind_client "$(kind_of "$dir")" "$dir/mysqld.sock" "$dir" -- "$@"
}

# install_db KIND DIR: the kind's first data directory.
install_db() {
  local kind=$1 dir=$2
  case "$kind" in
    mysql-*)
      # shellcheck disable=SC2046
      (in_kind "$kind" "$dir" -- "$(server_program "$kind")" $(server_options "$kind" "$dir") \
        --initialize-insecure) ;;
    *)
      local auth=(--auth-root-authentication-method=socket
        --auth-root-socket-user="$(sql_user "$kind")")
      [ "$kind" = mariadb ] || auth=(--auth-root-authentication-method=normal)
      # A root has no host name to look up: --force.
      # shellcheck disable=SC2046
      (in_kind "$kind" "$dir" -- mariadb-install-db $(server_options "$kind" "$dir") \
        --skip-test-db --force "${auth[@]}") ;;
  esac
}

start() {
  local kind=mariadb
  if is_kind "$1"; then
    kind=$1
    shift
  fi
  local dir=$1 plugins
  plugins=$(cd "$2" && pwd)
  if [ -e "$dir/mysqld.sock" ] && answers "$dir/mysqld.sock"; then
    echo "server.sh: a server already answers in $dir" >&2
    return 1
  fi
  if [ ${#dir} -gt 90 ]; then  # a Unix socket path holds at most 107 bytes
    echo "server.sh: $dir is too long a path for the server's socket" >&2
    return 1
  fi
  echo "server.sh: starting $kind in $dir" >&2
  kind_make "$kind"
  mkdir -p "$dir/tmp" "$dir/files"
  chmod 700 "$dir"
  dir=$(cd "$dir" && pwd)
  echo "$kind" >"$dir/kind"
  if [ ! -d "$dir/data/mysql" ]; then
    local began=$SECONDS status=0
    install_db "$kind" "$dir" >"$dir/install.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      echo "server.sh: making $kind's data directory in $dir failed (status $status, after" \
        "$((SECONDS - began)) s); the end of its output, then of the error log:" >&2
      tail -n 20 "$dir/install.log" >&2
      tail -n 20 "$dir/error.log" >&2 2>/dev/null || echo "(no error log)" >&2
      return 1
    fi
  fi
  # A library built with AddressSanitizer needs its runtime loaded first,
  # into a server that then stops at the first finding and leaves its report
  # in the folder (UBSan writes into the server's own log instead).
  local sanitized=()
  if [ -n "${LOOSETYPE_SERVER_PRELOAD:-}" ]; then
    local stop_at_first=abort_on_error=1:halt_on_error=1:log_path="$dir/sanitizer"
    sanitized=(env LD_PRELOAD="$LOOSETYPE_SERVER_PRELOAD"
      ASAN_OPTIONS="$stop_at_first:detect_leaks=0" UBSAN_OPTIONS="$stop_at_first:print_stacktrace=1")
  fi
  # What the server says outside its log (that it could not be run at all)
  # goes to output.log.
  # shellcheck disable=SC2046
  in_kind "$kind" "$dir" "$plugins" -- "${sanitized[@]}" "$(server_program "$kind")" \
    $(server_options "$kind" "$dir") --plugin-dir="$plugins" \
    </dev/null >"$dir/output.log" 2>&1 &
  # A start is what the server says: its process alive and its socket
  # answering, which it opens once its log says "ready for connections". A
  # loaded machine may take minutes to get there: the wait is bounded by
  # time, however long each look at it takes.
  local pid=$! began=$SECONDS deadline=$((SECONDS + 300)) status
  until answers "$dir/mysqld.sock"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      status=0
      wait "$pid" || status=$?
      start_failed "$kind" "$dir" "$began" "its process ended (status $status)"
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      start_failed "$kind" "$dir" "$began" "its process is alive"
      end_process "$pid"
      return 1
    fi
    sleep 0.1
  done
}

# start_failed KIND DIR BEGAN WHAT: why a start failed, as the server shows it.
start_failed() {
  local ready="its log does not say it is ready for connections"
  ! grep -q 'ready for connections' "$2/error.log" 2>/dev/null ||
    ready="its log says it is ready for connections, but its socket did not answer"
  echo "server.sh: $1 in $2 did not start: after $((SECONDS - $3)) s, $4; $ready." \
    "The end of its error log, then of its output:" >&2
  tail -n 20 "$2/error.log" >&2 2>/dev/null || echo "(no error log)" >&2
  tail -n 5 "$2/output.log" >&2 2>/dev/null || true
}

# end_process PID: SIGTERM, and SIGKILL if it has not ended within a minute.
end_process() {
  local pid=$1 deadline=$((SECONDS + 60))
  kill "$pid" 2>/dev/null || return 0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then kill -9 "$pid" 2>/dev/null || true; fi
    sleep 0.1
  done
}

# SIGTERM shuts every kind down cleanly, with no login.
stop() {
  local dir=$1
  [ -f "$dir/mysqld.pid" ] || return 0
  end_process "$(cat "$dir/mysqld.pid")"
  rm -f "$dir/mysqld.pid"
}

# Prints what a sanitizer found in the server of DIR, from its reports and
# its log; answers whether it found anything.
sanitizer_findings() {
  local logs=("$1/error.log") report
  for report in "$1"/sanitizer*; do [ -e "$report" ] && logs+=("$report"); done
  grep -h -E -A 20 'runtime error|AddressSanitizer|UndefinedBehaviorSanitizer' "${logs[@]}" >&2
}

# However run's command ended: the command, then the server, then its folder.
# A sanitizer's finding in the server fails the run.
cleanup() {
  local status=$?
  set +e
  if [ -n "${run_child:-}" ]; then
    kill "$run_child" 2>/dev/null
    wait "$run_child" 2>/dev/null
  fi
  stop "$run_dir"
  if [ -n "${LOOSETYPE_SERVER_PRELOAD:-}" ] && sanitizer_findings "$run_dir"; then
    echo "server.sh: a sanitizer reported on the server (above)" >&2
    status=1
  fi
  rm -rf "$run_dir"
  exit "$status"
}

run() {
  local kind=mariadb
  if is_kind "$1"; then
    kind=$1
    shift
  fi
  local plugins=$1
  shift
  run_dir=$(mktemp -d "$(cd "$plugins" && pwd)/server.XXXXXX")
  run_child=
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  start "$kind" "$run_dir" "$plugins"
  LOOSETYPE_SQL_USER=$(sql_user "$kind")
  export LOOSETYPE_SOCKET="$run_dir/mysqld.sock" LOOSETYPE_SQL_USER \
    LOOSETYPE_SERVER_DIR="$run_dir" LOOSETYPE_SERVER_KIND="$kind"
  run_command "$@"
}

prepare() {
  local kind=$1 suite arch
  suite=$(kind_suite "$kind")
  arch=$(kind_arch "$kind")
  if [ -n "$arch" ]; then
    kind_make "$kind"
    foreign_build "$arch" "$2"
    return
  fi
  [ -n "$suite" ] || return 0
  # shellcheck disable=SC2046
  root_make "$suite" $(kind_packages "$kind") locales
  # The tests start the server in a locale whose radix is a comma.
  (root_run "$suite" sh -c 'locale -a | grep -qx de_DE.utf8 || localedef -i de_DE -f UTF-8 de_DE.UTF-8')
  root_build "$suite" "$2"
}

# The runner takes workers, not tests, side by side: as many as tests may
# run at once; a failed test is not run again. It keeps a copy of each
# failed test's files in VAR_DIR/log.
mtr() {
  local kind=mariadb
  if is_kind "$1"; then
    kind=$1
    shift
  fi
  local plugins source suite arch runner vardir
  plugins=$(cd "$1" && pwd)
  mkdir -p "$2"
  vardir=$(cd "$2" && pwd)
  shift 2
  source=$(cd "$(dirname "$0")/.." && pwd)
  suite=$(kind_suite "$kind")
  arch=$(kind_arch "$kind")
  # shellcheck disable=SC2046
  if [ -n "$suite" ]; then
    root_make "$suite" $(kind_packages "$kind") $(kind_test_packages "$kind")
  else
    runner_make "$(kind_runner_release "$kind")"
  fi
  runner=$(kind_mtr "$kind")
  local server=() options=()
  case "$kind" in
    # Debian's MySQL keeps the runner's clients beside it, not where it looks.
    mysql-*) options=(--client-bindir="$(dirname "$runner")/bin") ;;
    # MariaDB's runner starts InnoDB off, unlike an installed server: its
    # tables in mysql then cannot be opened, and the uninstall refuses to
    # drop while a table's columns are unseen. The unpacked runner takes this
    # machine's installed server.
    *)
      options=(--mysqld=--innodb)
      [ "$kind" != mariadb ] || server=(MTR_BINDIR_FORCED=/usr)
      ;;
  esac
  # An architecture's server under its release's runner, which takes it
  # from there; qemu-user has no Linux AIO, which InnoDB would warn of in
  # the log that the runner holds to no warning.
  if [ -n "$arch" ]; then
    kind_make "$kind"
    server=(MTR_BINDIR_FORCED="$(foreign_path "$arch")/usr")
    options+=(--mysqld=--innodb-use-native-aio=0)
  fi
  local tests=("$source"/tests/mtr/t/*.test)
  # At most LOOSETYPE_MTR_WORKERS: the tests size it to the machine's AIO
  # contexts that the workers' servers take (tests/CMakeLists.txt).
  local workers=${LOOSETYPE_MTR_WORKERS:-$test_jobs}
  workers=$((workers < ${#tests[@]} ? workers : ${#tests[@]}))
  # MariaDB's runner reads a dash in a suite's name as an overlay's, in its
  # path too: it reaches the suite through a link in /tmp, as the server's
  # system sees it.
  local system="" status=0
  [ -z "$suite" ] || system=$(root_path "$suite")
  mtr_link=$(mktemp -d "$system/tmp/loosetype.XXXXXX")
  trap 'rm -rf "$mtr_link"' EXIT
  ln -s "$source/tests/mtr" "$mtr_link/mtr"
  # The runner empties VAR_DIR first: a root sees it through its parent,
  # since a folder mounted on is not removed.
  (in_kind "$kind" "$source" "$plugins" "$(dirname "$vardir")" -- env -C "$(dirname "$runner")" \
    LOOSETYPE_SOURCE_DIR="$source" "${server[@]}" perl "$runner" --vardir="$vardir" \
    --suite="${mtr_link#"$system"}/mtr" --mysqld=--plugin-dir="$plugins" --mysqld=--skip-networking \
    --parallel="$workers" --force --max-test-fail=0 --retry=0 "${options[@]}" "$@") || status=$?
  # A failed test is read in VAR_DIR's and each worker's log/: its servers'
  # logs, and the files the runner saved of it. The rest, data directories
  # (the saved ones too: 100 MB each of MySQL's), goes; after a pass, all.
  if [ "$status" -eq 0 ]; then
    rm -rf "$vardir"
  else
    local dir
    for dir in "$vardir" "$vardir"/[0-9]*; do
      [ ! -d "$dir" ] || find "$dir" -mindepth 1 -maxdepth 1 ! -name log ! -regex '.*/[0-9]+' \
        -exec rm -rf {} +
    done
    find "$vardir" -type d -path '*/log/*/mysqld.*/data' -prune -exec rm -rf {} +
  fi
  return "$status"
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
  start) start "$@" ;;
  stop) stop "$@" ;;
  client) client "$@" ;;
  dump) LOOSETYPE_TOOL=dump client "$@" ;;
  run) run "$@" ;;
  prepare) prepare "$@" ;;
  mtr) mtr "$@" ;;
  kinds) root_kinds ;;
  *) usage ;;
esac
