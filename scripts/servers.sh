# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Sourced by server.sh and cluster.sh: what both need to run and reach the
# project's private servers, of any kind. Sources root.sh and foreign.sh.
. "$(dirname "${BASH_SOURCE[0]}")/root.sh"
. "$(dirname "${BASH_SOURCE[0]}")/foreign.sh"

# The kinds of server: `mariadb`, this machine's own; one run from Debian's
# packages in a root, as scripts/root-kinds lists them; or Debian 12's MariaDB
# for another architecture, run under qemu-user as the caller
# (scripts/foreign.sh): `mariadb-arm64`, `mariadb-s390x`. kind_suite KIND
# answers the kind's root ("" for none), kind_arch KIND its architecture (""
# for this machine's), kind_packages KIND what the root or the architecture's
# folder holds for it; root_kinds the kinds run in a root.
root_kinds_list=$(dirname "${BASH_SOURCE[0]}")/root-kinds
# root_kind KIND: the kind's line of the list, SUITE PACKAGE..., or failure.
root_kind() { awk -v kind="$1" '$1 == kind { $1 = ""; print substr($0, 2); found = 1 }
  END { exit !found }' "$root_kinds_list"; }
root_kinds() { awk '!/^#/ && NF { print $1 }' "$root_kinds_list"; }
kind_suite() {
  case "$1" in
    mariadb | mariadb-arm64 | mariadb-s390x) echo "" ;;
    *)
      local line
      line=$(root_kind "$1") || return 1
      echo "${line%% *}"
      ;;
  esac
}
kind_arch() { case "$1" in mariadb-arm64 | mariadb-s390x) echo "${1#mariadb-}" ;; esac; }
kind_packages() {
  case "$1" in
    mariadb-arm64 | mariadb-s390x) echo mariadb-server-core ;;
    *)
      local line
      line=$(root_kind "$1") || return 0
      [[ $line != *' '* ]] || echo "${line#* }"
      ;;
  esac
}
is_kind() { kind_suite "$1" >/dev/null 2>&1; }
# kind_test_packages KIND: what the kind's own mysql-test-run needs.
kind_test_packages() {
  case "$1" in
    mysql-*) echo mysql-testsuite openssl ;;  # which the runner asks what TLS it has
    *) echo "${MTR_PACKAGES[@]}" ;;
  esac
}
# kind_runner_release KIND: the release whose mysql-test-run, unpacked for
# this machine (runner_make), runs a kind that has no root: the server's own.
kind_runner_release() {
  if [ -n "$(kind_arch "$1")" ]; then echo "$FOREIGN_RELEASE"; else echo "$this_release"; fi
}
# kind_mtr KIND: the path of the kind's own mysql-test-run, as its server's
# system sees it (in its root; else where runner_make unpacked it): each
# release puts it in a place of its own.
kind_mtr() {
  local suite prefix path
  suite=$(kind_suite "$1")
  if [ -n "$suite" ]; then
    prefix=$(root_path "$suite")
  else
    prefix=$(runner_path "$(kind_runner_release "$1")")/root
  fi
  for path in /usr/share/mariadb/mariadb-test/mariadb-test-run.pl \
    /usr/share/mysql/mysql-test/mariadb-test-run.pl /usr/share/mysql/mysql-test/mysql-test-run.pl \
    /usr/lib/mysql-test/mysql-test-run.pl; do
    if [ -f "$prefix$path" ]; then
      [ -n "$suite" ] || path=$prefix$path
      echo "$path"
      return
    fi
  done
  echo "servers.sh: no mysql-test-run for $1 ($(kind_test_packages "$1"))" >&2
  return 1
}

# kind_make KIND: the kind's root, or its architecture's folder, made or
# completed when it lacks anything.
kind_make() {
  local suite arch
  suite=$(kind_suite "$1")
  arch=$(kind_arch "$1")
  # shellcheck disable=SC2046
  if [ -n "$suite" ]; then
    root_make "$suite" $(kind_packages "$1")
  elif [ -n "$arch" ]; then
    foreign_make "$arch" $(kind_packages "$1")
  fi
}

# sql_user KIND: the account the caller reaches the server as, through the
# socket: the caller's own on this machine's MariaDB, by its socket
# authentication; root, without a password, on every other kind (in a root,
# or emulated), whose data directory is made so (server.sh install_db).
sql_user() { if [ "$1" = mariadb ]; then id -un; else echo root; fi; }

# server_program KIND: the kind's server, by its path: /usr/sbin is not on an
# ordinary user's PATH.
server_program() {
  local arch
  arch=$(kind_arch "$1")
  case "$1" in
    mysql-*) echo /usr/sbin/mysqld ;;
    *) echo "${arch:+$(foreign_path "$arch")}/usr/sbin/mariadbd" ;;  # an architecture's own
  esac
}

# in_kind KIND DIR... -- CMD...: becomes CMD where the kind's server lives,
# as the caller, each DIR seen at its own path, keeping this process's pid
# (exec all along), so that a server started in the background is known by
# $!. A caller that goes on afterwards runs it in a subshell.
in_kind() {
  local kind=$1 binds=()
  shift
  while [ "$1" != -- ]; do
    binds+=(--bind "$1")
    shift
  done
  shift
  local arch
  arch=$(kind_arch "$kind")
  if [ "$kind" = mariadb ]; then
    exec "$@"
  elif [ -n "$arch" ]; then
    # The architecture's server and install script before this machine's.
    PATH="$(foreign_path "$arch")/usr/sbin:$(foreign_path "$arch")/usr/bin:$PATH" exec "$@"
  else
    root_run "${binds[@]}" --as-caller "$(kind_suite "$kind")" "$@"
  fi
}

# MariaDB's clients from 11.4 on ask for TLS on a Unix socket too, which a
# server of 10.11 without certificates has not (an emulated one on Debian 13):
# the socket is this machine's own, and no TLS is asked for.
local_socket=--skip-ssl

# kind_client KIND SOCKET DIR... -- ARGS...: becomes the kind's own client,
# connected through SOCKET as sql_user, in the current folder; as in_kind.
# With LOOSETYPE_TOOL=dump in the environment, its own dump tool instead;
# with LOOSETYPE_TOOL=plain, the client with the connection's options alone,
# as a DBA types it.
kind_client() {
  local kind=$1 socket=$2 binds=() program
  shift 2
  while [ "$1" != -- ]; do
    binds+=("$1")
    shift
  done
  shift
  case "$kind:${LOOSETYPE_TOOL:-client}" in
    # Without --commands MySQL's batch client sends SOURCE to the server.
    mysql-*:client) program=(mysql --no-defaults --commands) ;;
    mysql-*:plain) program=(mysql --no-defaults) ;;
    mysql-*:dump) program=(mysqldump --no-defaults) ;;
    *:client | *:plain) program=(mariadb --no-defaults "$local_socket") ;;
    *:dump) program=(mariadb-dump --no-defaults "$local_socket") ;;
  esac
  in_kind "$kind" "${binds[@]}" "$PWD" -- "${program[@]}" --socket="$socket" \
    --user="$(sql_user "$kind")" "$@"
}

# answers SOCKET: whether a server answers there. The host's client asks,
# whatever the kind: its ping answers without logging in. A server on a
# loaded machine may take seconds to greet a client; the callers bound the
# wait as a whole.
answers() { mariadb-admin --no-defaults "$local_socket" --socket="$1" --user=root \
  --connect-timeout=10 ping >/dev/null 2>&1; }

# `run_command CMD...` runs the command that a script's `run` wraps: in the
# background, so that a signal reaches the caller's traps at once, with its
# pid in run_child for the caller's cleanup; with a terminal, in the
# foreground, so that the command keeps it.
run_command() {
  if [ -t 0 ]; then
    "$@"
  else
    "$@" &
    run_child=$!
    wait "$run_child"
  fi
}
