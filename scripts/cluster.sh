#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Throwaway sets of servers of the project's own, for the tests of the library
# on several servers. Of this machine's MariaDB: an asynchronous primary and
# replica, or a three-node Galera cluster. Of MySQL 9.7, run from Debian's
# packages inside the unstable root that scripts/root.sh makes and keeps: a
# GTID primary and replica, or a three-member Group Replication group in
# single-primary mode. Each node is a private server in a folder of its own
# (configuration file, data, log, Unix socket) with a copy of the library in a
# plugin directory of its own, so that a test can take it away from one node.
# Nodes listen on 127.0.0.1 only, on ports found free at start; they read no
# configuration but their own and never touch a system server or its data.
# MariaDB nodes started by root run as the mysql user (Galera's rsync state
# transfer cannot run as root); the caller's account of the same name is
# checked through the socket's peer credentials, with no password. MySQL nodes
# run as the caller, with the account root made without a password by
# `mysqld --initialize-insecure`, reachable only through the socket in a
# folder that only the caller may enter; a root's server sees the set's
# folder at its own path. The replication login between nodes has a password
# made for the run, which is never printed nor written outside the nodes'
# data directories.
#
#   scripts/cluster.sh start DIR PLUGIN_DIR KIND
#                                          make DIR, start the nodes of KIND:
#                                          replication, mysql-replication
#                                          (primary and replica), galera or
#                                          mysql-group (node1 to node3)
#   scripts/cluster.sh stop DIR            stop every node of DIR and wait
#   scripts/cluster.sh stop-node DIR NODE  stop one node and wait
#   scripts/cluster.sh start-node DIR NODE start it again (a Galera node or a
#                                          group member rejoins)
#   scripts/cluster.sh client DIR NODE [ARGS...]
#                                          the server's own client, connected to NODE
#   scripts/cluster.sh run KIND PLUGIN_DIR CMD...
#                                          start in a new folder, run CMD with
#                                          LOOSETYPE_CLUSTER_DIR,
#                                          LOOSETYPE_SQL_USER and
#                                          LOOSETYPE_LIBRARY set, stop every
#                                          node however CMD ends
set -euo pipefail
. "$(dirname "$0")/servers.sh"
me=$(id -un)
galera=/usr/lib/galera/libgalera_smm.so
ports=()  # every port handed out by this run, so that none is handed out twice

# Takes a variable's name; sets it to a TCP port of 127.0.0.1 on which
# nothing listens and that this run has not handed out. It is drawn below the
# kernel's range for outgoing connections, so only another listener can take
# it before the node binds it.
free_port() {
  local low candidate
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range
  [ "$low" -gt 10100 ] || low=32768
  while :; do
    candidate=$((10000 + (RANDOM * 32768 + RANDOM) % (low - 10000)))
    [[ " ${ports[*]} " == *" $candidate "* ]] && continue
    (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
    ports+=("$candidate")
    printf -v "$1" '%s' "$candidate"
    return
  done
}

# Takes DIR NODE; answers the node's configuration file.
config() { echo "$1/$2/my.cnf"; }

# Takes DIR; answers the server its nodes run: mariadb or mysql.
server_of() { case "$(cat "$1/kind")" in mysql-*) echo mysql ;; *) echo mariadb ;; esac; }

# Takes DIR; answers the kind of server its nodes are (see servers.sh).
node_kind() { if [ "$(server_of "$1")" = mysql ]; then echo mysql-9.7; else echo mariadb; fi; }

# Takes DIR NODE CMD...; becomes CMD where the node's server lives, with the
# node's folder seen at its own path, keeping the pid (see in_kind).
at_node() {
  local dir=$1 node=$2
  shift 2
  in_kind "$(node_kind "$dir")" "$dir/$node" -- "$@"
}

# Takes DIR NODE SERVER_ID PORT, then extra option lines; writes the node's
# configuration file and makes its folders, owned by the user it runs as.
write_node() {
  local dir=$1 node=$2 id=$3 port=$4
  shift 4
  local home="$dir/$node"
  mkdir -p "$home/tmp" "$home/plugin"
  {
    echo "[mysqld]"
    echo "datadir=$home/data"
    echo "socket=$home/mysqld.sock"
    echo "pid-file=$home/mysqld.pid"
    echo "log-error=$home/error.log"
    echo "tmpdir=$home/tmp"
    echo "plugin-dir=$home/plugin"
    echo "bind-address=127.0.0.1"
    echo "port=$port"
    echo "server-id=$id"  # each node's own: every server is 1 unless told
    # Else the servers' installed defaults: MySQL 9.7's binary log, in ROW
    # format, with GTIDs (gtid-mode and enforce-gtid-consistency ON), which
    # its replica's auto-positioning and Group Replication take.
    if [ "$(server_of "$dir")" = mysql ]; then
      [ "$(id -u)" -eq 0 ] && echo "user=root"
      echo "mysqlx=OFF"                    # its X Plugin would listen on a port of its own
      echo "secure-file-priv=$home/files"  # without it mysqld aborts
      echo "skip-name-resolve"             # a root has no host name
      mkdir -p "$home/files"
    else
      [ "$(id -u)" -eq 0 ] && echo "user=mysql"
    fi
    printf '%s\n' "$@"
  } >"$(config "$dir" "$node")"
  [ "$(id -u)" -eq 0 ] && [ "$(server_of "$dir")" = mariadb ] && chown -R mysql:mysql "$home"
  chmod 700 "$home"
}

# Takes DIR NODE LIBRARY; puts a copy of the library in the node's plugin
# directory as a new file renamed into place, as an upgrade would.
put_library() {
  local plugins="$1/$2/plugin"
  cp "$3" "$plugins/.loosetype.so.new"
  mv -f "$plugins/.loosetype.so.new" "$plugins/loosetype.so"
}

client() {
  local dir=$1 node=$2
  shift 2
  (kind_client "$(node_kind "$dir")" "$dir/$node/mysqld.sock" "$dir/$node" -- "$@")
}

# Takes DIR NODE NAME; answers the value of a global status variable.
status() { client "$1" "$2" -N -B -e "SHOW GLOBAL STATUS LIKE '$3'" | cut -f2; }

# Takes DIR NODE and extra server options; starts the node and waits until
# it answers, and a Galera node until it is Synced with the cluster.
start_node() {
  local dir=$1 node=$2
  shift 2
  local home="$dir/$node" cnf
  cnf=$(config "$dir" "$node")
  echo "cluster.sh: starting $node in $dir" >&2
  if [ ! -d "$home/data/mysql" ]; then
    install_db "$dir" "$node" >"$home/install.log" 2>&1 || {
      echo "cluster.sh: the data directory of $node was not made; the end of its logs:" >&2
      tail -n 20 "$home/install.log" "$home/error.log" >&2
      return 1
    }
  fi
  # What the server says outside its log (that it could not be run at all)
  # goes to output.log.
  at_node "$dir" "$node" "$(server_program "$(node_kind "$dir")")" --defaults-file="$cnf" "$@" \
    </dev/null >"$home/output.log" 2>&1 &
  # Bounded by time, however long each look takes on a loaded machine.
  local pid=$! deadline=$((SECONDS + 300))
  echo "$pid" >"$home/pid"
  until answers "$dir/$node/mysqld.sock" &&
    { ! grep -q '^wsrep-on=ON' "$cnf" || [ "$(status "$dir" "$node" wsrep_local_state_comment)" = Synced ]; }; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "cluster.sh: $node did not start; the end of its logs:" >&2
      tail -n 30 "$home/output.log" "$home/error.log" >&2 || true
      stop_node "$dir" "$node"
      return 1
    fi
    sleep 0.1
  done
}

# Takes DIR NODE; makes the node's first data directory.
install_db() {
  local dir=$1 node=$2 cnf
  cnf=$(config "$dir" "$node")
  if [ "$(server_of "$dir")" = mysql ]; then
    (at_node "$dir" "$node" "$(server_program "$(node_kind "$dir")")" --defaults-file="$cnf" \
      --initialize-insecure)
  else
    mariadb-install-db --defaults-file="$cnf" --wsrep-on=OFF --skip-test-db \
      --auth-root-authentication-method=socket --auth-root-socket-user="$me"
  fi
}

# Takes DIR NODE; answers the pid of the node's server while it runs, checked
# against its command line so that a reused pid is never signalled.
node_pid() {
  local home="$1/$2" pid
  [ -f "$home/pid" ] || return 1
  pid=$(cat "$home/pid")
  { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qF -- "--defaults-file=$home/my.cnf" ||
    return 1
  echo "$pid"
}

# Takes DIR and NODEs; sends each node's server SIGTERM, then waits for every
# one to end (a Galera node leaving may hang in mariadb-admin shutdown; a
# signal does not). Those left after half a minute, such as a node that was
# giving or taking a state transfer, are killed.
stop_node() {
  local dir=$1 node pid pids=()
  shift
  for node in "$@"; do
    if pid=$(node_pid "$dir" "$node"); then
      kill -TERM "$pid" 2>/dev/null || true
      pids+=("$pid")
    fi
    rm -f "$dir/$node/pid"
  done
  local end=$((SECONDS + 30))
  for pid in "${pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null; do
      [ "$SECONDS" -lt "$end" ] || kill -KILL "$pid" 2>/dev/null || true
      sleep 0.1
    done
  done
}

# Takes DIR; answers the names of its nodes.
nodes() { (cd "$1" && for cnf in */my.cnf; do [ -f "$cnf" ] && echo "${cnf%/my.cnf}"; done); }

stop() {
  local dir=$1
  [ -d "$dir" ] || return 0
  # shellcheck disable=SC2046
  stop_node "$dir" $(nodes "$dir")
}

# A password made for the run, for the login that nodes replicate through.
# Kept in the shell and sent through pipes: never on a command line, in a log
# or in a binary log.
new_password() { head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9'; }

# Takes DIR NODE PASSWORD; makes on the node the login that other nodes
# replicate through, outside its binary log.
replication_login() {
  printf "SET sql_log_bin = 0;
    CREATE USER 'loosetype_repl'@'127.0.0.1' IDENTIFIED BY '%s';
    GRANT REPLICATION SLAVE ON *.* TO 'loosetype_repl'@'127.0.0.1';
    SET sql_log_bin = 1;" "$3" | client "$1" "$2"
}

# Takes DIR PLUGIN_DIR; a primary with a binary log and a replica of it that
# follows it by GTID.
start_replication() {
  local dir=$1 library=$2/loosetype.so primary_port replica_port log=()
  free_port primary_port
  free_port replica_port
  # MariaDB writes no binary log unless told; MySQL 9.7 does.
  [ "$(server_of "$dir")" = mariadb ] && log=(log-bin=binlog)
  write_node "$dir" primary 1 "$primary_port" "${log[@]}"
  write_node "$dir" replica 2 "$replica_port"
  put_library "$dir" primary "$library"
  put_library "$dir" replica "$library"
  start_node "$dir" primary
  start_node "$dir" replica
  local password
  password=$(new_password)
  replication_login "$dir" primary "$password"
  if [ "$(server_of "$dir")" = mysql ]; then
    # The login's caching_sha2_password needs the primary's key, or TLS.
    printf "CHANGE REPLICATION SOURCE TO SOURCE_HOST = '127.0.0.1', SOURCE_PORT = %s,
      SOURCE_USER = 'loosetype_repl', SOURCE_PASSWORD = '%s', SOURCE_AUTO_POSITION = 1,
      GET_SOURCE_PUBLIC_KEY = 1;
      START REPLICA;" "$primary_port" "$password" | client "$dir" replica
  else
    printf "CHANGE MASTER TO MASTER_HOST = '127.0.0.1', MASTER_PORT = %s,
      MASTER_USER = 'loosetype_repl', MASTER_PASSWORD = '%s', MASTER_USE_GTID = slave_pos;
      START REPLICA;" "$primary_port" "$password" | client "$dir" replica
  fi
  local deadline=$((SECONDS + 60))
  # Both threads run once the replica has logged in to the primary; MariaDB
  # names them Slave_, MySQL Replica_.
  until [ "$(client "$dir" replica -e 'SHOW REPLICA STATUS\G' | grep -cE '_(IO|SQL)_Running: Yes$')" = 2 ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "cluster.sh: the replica did not connect to the primary:" >&2
      client "$dir" replica -e 'SHOW REPLICA STATUS\G' | grep -E 'Running|Error' >&2
      return 1
    fi
    sleep 0.1
  done
}

# Takes DIR PLUGIN_DIR; three Galera nodes, node1 bootstrapping the cluster
# and the others joining it through rsync state transfers.
start_galera() {
  local dir=$1 library=$2/loosetype.so i addresses=()
  local port=() group=() ist=() sst=()
  # The state transfer's scripts come with mariadb-server, unpacked beside
  # the runner, not installed (runner_make).
  runner_make "$this_release"
  PATH=$(runner_path "$this_release")/root/usr/bin:$PATH
  for i in 1 2 3; do
    free_port "port[i]"
    free_port "group[i]"
    free_port "ist[i]"
    free_port "sst[i]"
    addresses+=("127.0.0.1:${group[i]}")
  done
  for i in 1 2 3; do
    # Each on 127.0.0.1 at its own ports; rsync, which needs no account, for
    # the state transfers; the ROW format and interleaved auto-increment locks
    # that Galera requires.
    write_node "$dir" "node$i" "$i" "${port[i]}" wsrep-on=ON wsrep-provider="$galera" \
      wsrep-cluster-name=loosetype \
      wsrep-cluster-address="gcomm://$(IFS=,; echo "${addresses[*]}")" \
      wsrep-node-name="node$i" wsrep-node-address="127.0.0.1:${group[i]}" \
      wsrep-node-incoming-address="127.0.0.1:${port[i]}" \
      wsrep-sst-receive-address="127.0.0.1:${sst[i]}" wsrep-sst-method=rsync \
      wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:${group[i]};ist.recv_addr=127.0.0.1:${ist[i]}" \
      binlog-format=ROW innodb-autoinc-lock-mode=2
    put_library "$dir" "node$i" "$library"
  done
  start_node "$dir" node1 --wsrep-new-cluster
  start_node "$dir" node2
  start_node "$dir" node3
}

# Takes DIR NODE; answers the member's state in its own view of the group:
# ONLINE, RECOVERING, ERROR, or nothing while it is in none.
member_state() {
  client "$1" "$2" -N -B -e "SELECT MEMBER_STATE FROM performance_schema.replication_group_members
    WHERE MEMBER_ID = @@server_uuid"
}

# Takes DIR NODE and the statements that start Group Replication on it; waits
# until the member is ONLINE, having caught up with the group.
join_group() {
  local dir=$1 node=$2 deadline=$((SECONDS + 300))
  client "$dir" "$node" -e "$3"
  until [ "$(member_state "$dir" "$node")" = ONLINE ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "cluster.sh: $node did not join the group; the end of its log:" >&2
      tail -n 30 "$dir/$node/error.log" >&2 || true
      return 1
    fi
    sleep 0.1
  done
}

# Takes DIR NODE; starts the node, and a member of a group back into it.
start_member() {
  start_node "$1" "$2"
  [ "$(cat "$1/kind")" != mysql-group ] || join_group "$1" "$2" "START GROUP_REPLICATION"
}

# Takes DIR PLUGIN_DIR; three Group Replication members in single-primary
# mode, node1 bootstrapping the group and the others joining it by
# distributed recovery from its binary log. Each keeps the recovery login in
# its data directory, so that a restarted member can rejoin.
start_group() {
  local dir=$1 library=$2/loosetype.so i seeds=() port=() group=() name password
  name=$(cat /proc/sys/kernel/random/uuid)
  for i in 1 2 3; do
    free_port "port[i]"
    free_port "group[i]"
    seeds+=("127.0.0.1:${group[i]}")
  done
  for i in 1 2 3; do
    # loose-: the options of a plugin that mysqld --initialize does not load.
    # report-host: the address a joining member's recovery reaches this one at.
    write_node "$dir" "node$i" "$i" "${port[i]}" report-host=127.0.0.1 \
      plugin-load-add=group_replication.so \
      loose-group-replication-group-name="$name" \
      loose-group-replication-start-on-boot=OFF \
      loose-group-replication-local-address="127.0.0.1:${group[i]}" \
      loose-group-replication-group-seeds="$(IFS=,; echo "${seeds[*]}")" \
      loose-group-replication-ip-allowlist=127.0.0.1 \
      loose-group-replication-recovery-get-public-key=ON
    put_library "$dir" "node$i" "$library"
    # The plugin, from the root's own plugin directory: mysqld takes no path.
    ln -s /usr/lib/mysql/plugin/group_replication.so "$dir/node$i/plugin/"
  done
  password=$(new_password)
  for i in 1 2 3; do
    start_node "$dir" "node$i"
    replication_login "$dir" "node$i" "$password"
    printf "CHANGE REPLICATION SOURCE TO SOURCE_USER = 'loosetype_repl', SOURCE_PASSWORD = '%s'
      FOR CHANNEL 'group_replication_recovery';" "$password" | client "$dir" "node$i"
  done
  join_group "$dir" node1 "SET GLOBAL group_replication_bootstrap_group = ON;
    START GROUP_REPLICATION; SET GLOBAL group_replication_bootstrap_group = OFF"
  join_group "$dir" node2 "START GROUP_REPLICATION"
  join_group "$dir" node3 "START GROUP_REPLICATION"
}

start() {
  local dir=$1 plugins=$2 kind=$3
  [ -f "$plugins/loosetype.so" ] || {
    echo "cluster.sh: no loosetype.so in $plugins" >&2
    return 1
  }
  if [ ${#dir} -gt 80 ]; then  # a Unix socket path holds at most 107 bytes
    echo "cluster.sh: $dir is too long a path for the servers' sockets" >&2
    return 1
  fi
  case "$kind" in
    replication | galera | mysql-replication | mysql-group) ;;
    *) echo "cluster.sh: no such kind of cluster: $kind" >&2; return 2 ;;
  esac
  mkdir -p "$dir"
  chmod 711 "$dir"  # the mysql user reaches its nodes' folders, and lists nothing
  echo "$kind" >"$dir/kind"
  plugins=$(cd "$plugins" && pwd)
  case "$kind" in
    replication | mysql-replication) start_replication "$dir" "$plugins" ;;
    galera) start_galera "$dir" "$plugins" ;;
    mysql-group) start_group "$dir" "$plugins" ;;
  esac
}

# However run's command ended: the command, then the nodes, then the folder.
cleanup() {
  set +e
  if [ -n "${run_child:-}" ]; then
    pkill -TERM -P "$run_child" 2>/dev/null  # a start-node it left waiting
    kill "$run_child" 2>/dev/null
    wait "$run_child" 2>/dev/null
  fi
  stop "$run_dir"
  rm -rf "$run_dir"
}

run() {
  local kind=$1 plugins
  plugins=$(cd "$2" && pwd)
  shift 2
  # Under the temporary folder rather than beside the library: the mysql user
  # must reach every folder on the path, and the sockets' paths stay short.
  run_dir=$(mktemp -d "${TMPDIR:-/tmp}/loosetype-cluster.XXXXXX")
  run_child=
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  start "$run_dir" "$plugins" "$kind"
  LOOSETYPE_SQL_USER=$(sql_user "$(node_kind "$run_dir")")
  export LOOSETYPE_CLUSTER_DIR="$run_dir" LOOSETYPE_SQL_USER \
    LOOSETYPE_LIBRARY="$plugins/loosetype.so"
  run_command "$@"
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
  start)
    trap '[ $? -eq 0 ] || stop "$1"' EXIT  # a failed start leaves nothing running
    start "$@"
    ;;
  stop) stop "$@" ;;
  stop-node) stop_node "$@" ;;
  start-node) start_member "$@" ;;
  client) client "$@" ;;
  run) run "$@" ;;
  *)
    usage
    ;;
esac
