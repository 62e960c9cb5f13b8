#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The README's shell commands, read from README.md and run as typed on a
# server of KIND: `mariadb`, `mariadb-dump` and `mysql` are functions that
# call the kind's own client (scripts/server.sh client) with only the
# connection options added, `apt` is apt with -y and a wait for dpkg's lock,
# and Debian's pid file /run/mysqld/mysqld.pid is the test's server's.
# MariaDB's lines run on the MariaDB kinds, MySQL's on MySQL. The package is
# built and installed as the README says, the servers run on its plugin
# directory, and after each step the test checks what the README says it
# does: the functions registered, none after an uninstall, the refusal while
# a view uses them, the backup's order restoring a `shop` database on a new
# server, the output the README shows, and no package left after apt remove.
# Before the package, the README's inline `cmake` commands build and install
# from a copy of the source tree, as root (`cmake` is cmake under sudo), and
# the scripts run from where that install put them; what it installed is
# removed after; the server's mapped library shows the replaced file until
# it restarts. With the package installed the source install is refused.
# The README's SOURCE line and first SELECT are piped in and typed at the
# client's prompt on a terminal (script(1)'s), with and without the option
# the README gives MySQL's client. Every command line of the README is
# either run here or named as not run.
#   tests/docs/readme_commands_test.sh [KIND]
# with LOOSETYPE_FUNCTION_NAMES (in mysql.func's order, comma-separated),
# LOOSETYPE_SAMPLE_CALLS and LOOSETYPE_SAMPLE_ANSWERS (each function's sample
# call as a SELECT's values, their answers space-separated) in the
# environment, from cmake/Functions.cmake (CTest sets them).
# It needs root or sudo without a password (else it is skipped, code 77), and
# leaves a loosetype package or a source install that it did not make alone
# (skipped too). CTest runs it in a throwaway root of this machine's release
# (tests/package/in_root.sh): what it installs and removes is that root's,
# never the machine's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=$root/scripts/server.sh
kind=${1:-mariadb}
plugins=/usr/lib/mysql/plugin
. "$root/tests/support/checks.sh"
package_rights readme_commands
case "$kind" in
  mysql-*) ours='mysql mysqldump' others='mariadb mariadb-dump' ;;
  *) ours='mariadb mariadb-dump' others='mysql mysqldump' ;;
esac
# Commands that build or start what they need themselves, which other labels run.
not_run='scripts/test.sh scripts/demo.sh scripts/bench.sh'
# Where a source install puts the scripts, by CMake's default prefix, and
# all it puts in place.
source_scripts=/usr/local/share/loosetype
source_installed=("$plugins/loosetype.so" "$source_scripts" /usr/local/share/doc/loosetype)
for left in "${source_installed[@]}"; do
  if [ -e "$left" ]; then
    echo "readme_commands: $left is here already; the test leaves it alone"
    exit 77
  fi
done


# The servers' folders are short whatever the build folder's path, for their sockets.
work=$(mktemp -d "${TMPDIR:-/tmp}/loosetype-commands.XXXXXX")
chmod 755 "$work"
first=$work/a new=$work/b src=$work/source
installed=no
# However the test ends: the servers stopped, the package and the source
# install removed, the folder (some of it root's) gone.
cleanup() {
  local rc=$?
  set +e
  trap '' INT TERM
  "$server" stop "$new"
  "$server" stop "$first"
  [ "$installed" = yes ] && "${sudo[@]}" dpkg -r loosetype >/dev/null
  remove_source_install
  "${sudo[@]}" rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server the README's commands reach, and the README's clients.
target=$first
mariadb() { LOOSETYPE_TOOL=plain "$server" client "$target" "$@"; }
mariadb-dump() { "$server" dump "$target" "$@"; }
# shellcheck disable=SC2120  # the README's lines pass it options
mysql() { LOOSETYPE_TOOL=plain "$server" client "$target" "$@"; }
mysqldump() { "$server" dump "$target" "$@"; }
# at_prompt [ARGS...]: the kind's client started with ARGS at a terminal, in
# the current folder, the lines on stdin typed at its prompt; what the
# terminal showed, in the test's output too.
at_prompt() {
  local command shown
  command=$(printf '%q ' env LOOSETYPE_TOOL=plain MYSQL_HISTFILE=/dev/null \
    "$server" client "$target" "$@")
  shown=$({ cat; echo exit; } | timeout 120 script -qec "$command" /dev/null | tr -d '\r')
  echo "$shown" >&2
  echo "$shown"
}
apt_program=$(command -v apt)
apt() { "${sudo[@]}" "$apt_program" -y -q -o DPkg::Lock::Timeout=600 "$@"; }
cmake_program=$(command -v cmake)
cmake() {
  "${sudo[@]}" env CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
    "$cmake_program" "$@"
}
# The folder the package puts the scripts in, in the README's lines; the
# source install's part of the test runs them from where it put them.
scripts_at=/usr/share/loosetype
# The test's own look at a server.
sql() {
  local dir=$1
  shift
  "$server" client "$dir" --batch --skip-column-names "$@"
}
start() {
  local kinds=()
  [ "$kind" = mariadb ] || kinds=("$kind")
  "$server" start "${kinds[@]}" "$1" "$plugins"
}

# The README's command lines, in order: those of its sh blocks, its inline
# `cmake ...` spans (block inline:HEADING) and the SOURCE lines of its sql
# blocks (sql:HEADING). text[i], where[i] (README.md:LINE), block[i] (the
# heading it is under and its block's number there) and program[i] (the
# first word, or after a pipe the last command's); output[BLOCK], the
# ```text block that follows an sh block: what its lines print; typed, the
# SOURCE line of `Use it in SQL` and the SELECT that follows it, as typed.
text=() where=() block=() program=() typed=()
declare -A output=() blocks_under=()
read_readme() {
  local number=0 line heading="" fence=none name="" last="" command
  while IFS= read -r line; do
    number=$((number + 1))
    case "$fence:$line" in
      none:'```sh')
        blocks_under[${heading:-top}]=$((${blocks_under[${heading:-top}]:-0} + 1))
        name="$heading:${blocks_under[${heading:-top}]}"
        fence=shell
        ;;
      none:'```text')
        # The output of the sh block closed just before, blank lines apart.
        fence=other
        [ -z "$last" ] || { fence=text && output[$last]=""; }
        ;;
      none:'```sql') fence=sql ;;
      none:'```'*) fence=other ;;
      shell:'```') fence=none last=$name ;;
      text:'```') fence=none last="" ;;
      other:'```' | sql:'```') fence=none ;;
      sql:'SOURCE '*)
        # A client command typed at the prompt, as the client reads it.
        text+=("echo '${line%%;*};' | mariadb") where+=("README.md:$number") block+=("sql:$heading")
        program+=(mariadb)
        [ "$heading" != "Use it in SQL" ] || typed+=("$line")
        ;;
      sql:'SELECT '*)
        [ "$heading" != "Use it in SQL" ] || [ ${#typed[@]} -ne 1 ] || typed+=("$line")
        ;;
      text:*) output[$last]+="$line"$'\n' ;;
      shell:'# on the new server'*)
        # A comment line of its own that sends the backup's clients to the new server.
        text+=(on_the_new_server) where+=("README.md:$number") block+=("$name") program+=(marker)
        ;;
      shell:'#'*) ;;
      shell:*)
        command=${line%% #*}
        command=${command%"${command##*[![:space:]]}"}
        [ -n "$command" ] || continue
        text+=("$line")
        where+=("README.md:$number")
        block+=("$name")
        command=${command##*|}
        command=${command#"${command%%[![:space:]]*}"}
        program+=("${command%% *}")
        ;;
      none:'## '* | none:'### '*)
        heading=${line#* }
        last=""
        ;;
      none:*'`cmake '*)
        # A cmake command in the text, one code span a line.
        local rest=$line
        while [[ $rest == *'`cmake '* ]]; do
          rest=${rest#*'`cmake '}
          [[ $rest == *'`'* ]] || {
            text+=("a cmake command split across lines") where+=("README.md:$number")
            block+=(broken) program+=(broken)
            break
          }
          text+=("cmake ${rest%%'`'*}") where+=("README.md:$number") block+=("inline:${heading:-top}")
          program+=(cmake)
          rest=${rest#*'`'}
        done
        last=""
        ;;
      none:?*) last="" ;;
    esac
  done <"$root/README.md"
}

# run_line I: runs the README's line I (in the current folder, its scripts
# from $scripts_at) and answers its status, its error output in
# $work/stderr. An uninstall that another client's session stops is run
# again once it has gone, as the README says:
# the test's own look at the server leaves the list a moment after it ends
# (on a busy machine, seconds: up to 30 are waited).
ran=()
run_line() {
  local i=$1 rc deadline=$((SECONDS + 30))
  local line=${text[i]//\/usr\/share\/loosetype/$scripts_at}
  line=${line//\/run\/mysqld\/mysqld.pid/$target\/mysqld.pid}
  echo "== ${where[i]}: $line" >&2
  while true; do
    rc=0
    eval "$line" </dev/null 2>"$work/stderr" || rc=$?
    if [ "$rc" -ne 0 ] && grep -q 'are connected and may hold the functions' "$work/stderr" &&
      [ "$SECONDS" -lt "$deadline" ]; then
      sleep 0.1
      continue
    fi
    cat "$work/stderr" >&2
    return "$rc"
  done
}

# run_block BLOCK WHAT [REFUSAL]: runs BLOCK's lines of this kind's server
# (WHAT server), of the package (WHAT package) or of the source install (WHAT
# source), each of which must succeed, or with REFUSAL fail with an error
# output that says it (white space as one space). A line `# on the new
# server` sends what follows to a new server, started on the plugin directory.
run_block() {
  local name=$1 what=$2 expect=${3:-} i count=0 rc
  for i in "${!text[@]}"; do
    [ "${block[i]}" = "$name" ] || continue
    case "$what:${program[i]}" in
      package:scripts/package.sh | package:apt | source:cmake | source:mariadb)
        # From a source tree, as the README's paths are: the project's, or
        # the copy that the source install builds in.
        if [ "$what" = package ]; then cd "$root"; else cd "$src"; fi
        run_line "$i" || rc=$?
        cd "$work"
        ;;
      server:marker)
        ran[i]=1
        on_the_new_server
        continue
        ;;
      server:*)
        [[ " $ours " == *" ${program[i]} "* ]] || continue
        run_line "$i" || rc=$?
        ;;
      *) continue ;;
    esac
    ran[i]=1
    count=$((count + 1))
    if [ -n "$expect" ]; then
      check "${where[i]} is refused: $expect" "1 yes" \
        "$([ "${rc:-0}" -ne 0 ] && echo 1 || echo 0) $(tr -s '[:space:]' ' ' <"$work/stderr" |
          grep -qF "$expect" && echo yes)"
    else
      check "${where[i]} succeeds" 0 "${rc:-0}"
    fi
    rc=0
  done
  check "$name: lines of $what run" yes "$([ "$count" -gt 0 ] && echo yes)"
}
# The backup block's second part goes to the new server.
on_the_new_server() {
  start "$new"
  target=$new
}

# remove_source_install: what the source install wrote (its manifest), and
# the folders it made, as they were not here before it.
remove_source_install() {
  [ -f "$src/build/install_manifest.txt" ] || return 0
  "${sudo[@]}" xargs -d '\n' rm -f <"$src/build/install_manifest.txt"
  find /usr/local -type d | sort >"$work/folders-after"
  comm -13 "$work/folders-before" "$work/folders-after" | sort -r | "${sudo[@]}" xargs -r -d '\n' rmdir
  "${sudo[@]}" rm -f "$src/build/install_manifest.txt"
}

registered() {
  sql "$1" -e "SELECT GROUP_CONCAT(name ORDER BY name) FROM mysql.func WHERE dl = 'loosetype.so'"
}
calls() { sql "$1" -e "SELECT CONCAT_WS(' ', $LOOSETYPE_SAMPLE_CALLS)"; }
# loaded: what the README's line of the server's mapped library shows: the
# replaced file while a mapping of it ends in (deleted), else the file in place.
loaded() {
  local i shown
  for i in "${!text[@]}"; do
    [ "${block[i]}" = "Upgrade:1" ] || continue
    shown=$(run_line "$i") || { echo "no mapping" && continue; }
    if grep -q 'loosetype\.so (deleted)$' <<<"$shown"; then
      echo "the replaced file"
    else
      echo "the file in place"
    fi
  done
}
answers=${LOOSETYPE_SAMPLE_ANSWERS:?set by CTest}  # what calls prints
all=${LOOSETYPE_FUNCTION_NAMES:?set by CTest}

read_readme
check "README.md has command lines" yes "$([ ${#text[@]} -gt 0 ] && echo yes)"

cd "$work"

# From the source: built and installed as the README's text says, the
# scripts run from where the install put them, then the upgrade's install:
# a new file renamed over the one the server has loaded, which it keeps
# answering with until it restarts.
mkdir "$src"
tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$src" -xf -
find /usr/local -type d | sort >"$work/folders-before"
run_block "inline:Install into your own server" source
check "the source install's library in the plugin directory" yes \
  "$(cmp -s "$src/build/loosetype.so" "$plugins/loosetype.so" && echo yes)"
check "the source install's scripts" yes "$(cd "$source_scripts" &&
  [ -f install.sql ] && [ -f uninstall.sql ] && [ -f mysql/uninstall.sql ] && echo yes)"
start "$first"
scripts_at=$source_scripts
run_block "Register:1" server
check "registered from the source install's scripts" "$all" "$(registered "$first")"
placed=$(stat -c %i "$plugins/loosetype.so")
check "the server's library before the upgrade" "the file in place" "$(loaded)"
run_block "inline:Upgrade" source
check "the upgrade's install renames a new file into place" yes \
  "$([ "$(stat -c %i "$plugins/loosetype.so")" != "$placed" ] && echo yes)"
check "the functions answer after the upgrade's install" "$answers" "$(calls "$first")"
check "the server's library after the upgrade's install" "the replaced file" "$(loaded)"
"$server" stop "$first"
start "$first"
check "the functions answer after a restart" "$answers" "$(calls "$first")"
check "the server's library after a restart" "the file in place" "$(loaded)"
for i in "${!text[@]}"; do [ "${block[i]}" != "Upgrade:1" ] || ran[i]=1; done
run_block "Uninstall:1" server
check "registered after the source install's uninstall" NULL "$(registered "$first")"

# The README's SOURCE line and first SELECT, from the source tree: piped in,
# where MariaDB's client reads SOURCE and MySQL's sends it to the server; and
# typed at the prompt, where MySQL's client prints the binary answer as hex
# unless started with the option the README gives it.
check "README.md: the SOURCE line and the SELECT after it" 2 "${#typed[@]}"
# shellcheck disable=SC2016  # the backquotes of the README's code span
text_option=$(grep -o '`mysql --[a-z-]*`' "$root/README.md" | head -n 1 | tr -d '`')
text_option=${text_option#mysql }
# as_text SHOWN: whether the terminal showed ymdToDate(23, 1, 5) as text, as hex.
as_text() {
  echo "$(grep -q '| 2023-01-05 ' <<<"$1" && echo text) $(grep -q '| 0x323032332D30312D3035 ' <<<"$1" && echo hex)"
}
cd "$src"
if [[ $kind == mysql-* ]]; then
  rc=0
  # shellcheck disable=SC2119  # the client as piped into, with no options
  echo "${typed[0]}" | mysql 2>"$work/stderr" || rc=$?
  check "SOURCE piped into mysql: error 1064" "1 yes" "$([ "$rc" -ne 0 ] && echo 1) $(grep -q \
    "^ERROR 1064 (42000) at line 1: .* near 'SOURCE sql/install.sql" "$work/stderr" && echo yes)"
  check "registered after SOURCE piped into mysql" NULL "$(registered "$first")"
  shown=$(printf '%s\n' "${typed[@]}" | at_prompt)
  check "registered by SOURCE at mysql's prompt" "$all" "$(registered "$first")"
  check "ymdToDate at mysql's prompt" " hex" "$(as_text "$shown")"
  shown=$(printf '%s\n' "${typed[1]}" | at_prompt "$text_option")
  check "ymdToDate at the prompt of mysql $text_option" "text " "$(as_text "$shown")"
else
  run_block "sql:Use it in SQL" source
  check "registered by SOURCE piped in" "$all" "$(registered "$first")"
  run_block "Uninstall:1" server
  cd "$src"
  shown=$(printf '%s\n' "${typed[@]}" | at_prompt)
  check "registered by SOURCE at the prompt" "$all" "$(registered "$first")"
  check "ymdToDate at the prompt" "text " "$(as_text "$shown")"
fi
cd "$work"
run_block "Uninstall:1" server
"$server" stop "$first"
scripts_at=/usr/share/loosetype
remove_source_install
check "the source install's files after their removal" "" \
  "$(ls "${source_installed[@]}" 2>/dev/null || true)"

run_block "Install into your own server:1" package
installed=yes
check "the package is installed" "install ok installed" "$(dpkg-query -W -f='${Status}' loosetype)"
# The source install where the package holds the library: refused, nothing changed.
run_block "inline:Upgrade" source "belongs to the Debian package loosetype, and is left as it is"
check "the package's files after the refused source install" "" "$("${sudo[@]}" dpkg -V loosetype)"
check "the source install's files after it was refused" "" \
  "$(ls "$source_scripts" /usr/local/share/doc/loosetype 2>/dev/null || true)"
start "$first"

run_block "Register:1" server
check "registered after install.sql" "$all" "$(registered "$first")"
check "the functions answer" "$answers" "$(calls "$first")"
run_block "Uninstall:1" server
check "registered after the uninstall" NULL "$(registered "$first")"

# The shop database: a user's own stored IsDate, made while no loadable
# function holds the name, and on MariaDB a virtual column; a view that calls
# the functions; then the functions registered again, as the README says:
# plain, refused while the stored function is there, then with the override.
column="ok INT"
case "$kind" in mysql-*) ;; *) column="ok INT AS (IsDate(raw)) VIRTUAL" ;; esac
sql "$first" -e "CREATE DATABASE shop;
  CREATE FUNCTION shop.IsDate(x TEXT) RETURNS INT DETERMINISTIC RETURN 42"
run_block "Register:1" server "not installed: stored functions of the names are in shop"
run_block "Register:2" server
sql "$first" shop -e "CREATE TABLE imports (id INT PRIMARY KEY, raw VARCHAR(20), $column);
  INSERT INTO imports (id, raw) VALUES (1, '12/25/23'), (2, 'nope'), (3, '20240229');
  CREATE VIEW v AS SELECT id, raw, IsDate(raw) AS ok, ymdToDate(23, 1, id) AS day FROM imports"
# What the shop database holds and answers, on a server.
shop() {
  sql "$1" shop -e "SHOW CREATE TABLE imports; SHOW CREATE VIEW v; SELECT * FROM v ORDER BY id;
    SELECT shop.IsDate('x'), IsDate('2023-12-25')"
}
expected_shop=$(shop "$first")

# Each block the README shows the output of, of this kind's server.
for name in "${!output[@]}"; do
  lines=()
  for i in "${!text[@]}"; do
    [ "${block[i]}" = "$name" ] || continue
    if [[ " $ours " == *" ${program[i]} "* ]]; then
      lines+=("$i")
      ran[i]=1
    fi
  done
  [ ${#lines[@]} -gt 0 ] || continue
  check "${where[${lines[0]}]}: the output the README shows" "${output[$name]%$'\n'}" \
    "$(for i in "${lines[@]}"; do run_line "$i"; done)"
done

# The backup's first block is MariaDB's, its second MySQL's.
backup="Backups and restores:1"
[[ $kind != mysql-* ]] || backup="Backups and restores:2"
run_block "$backup" server
target=$first
check "restored on the new server: registered" "$all" "$(registered "$new")"
check "restored on the new server: the shop database" "$expected_shop" "$(shop "$new")"

run_block "Uninstall:1" server "not uninstalled: the functions are used by"
check "registered after the refused uninstall" "$all" "$(registered "$first")"
run_block "Uninstall:2" server
check "registered after the uninstall anyway" NULL "$(registered "$first")"
check "the user's own shop.IsDate after it" 42 "$(sql "$first" -e "SELECT shop.IsDate('x')")"

run_block "Uninstall:1" package
installed=no
check "the package after apt remove" "" "$(dpkg-query -W -f='${Status}' loosetype 2>/dev/null | grep ' installed' || true)"
check "its files after apt remove" "" "$(ls "$plugins/loosetype.so" /usr/share/loosetype 2>/dev/null || true)"

# Every command line: run here, another server's, or one named as not run.
for i in "${!text[@]}"; do
  [ -z "${ran[i]:-}" ] || continue
  [[ " $others $not_run marker " == *" ${program[i]} "* ]] && continue
  failures=$((failures + 1))
  echo "FAIL ${where[i]}: a command line the test neither ran nor names as not run: ${text[i]}"
done

echo "readme_commands ($kind): ${#ran[@]} of ${#text[@]} command lines run, $failures failed"
[ "$failures" -eq 0 ]
