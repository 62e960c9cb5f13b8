#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Run inside `scripts/server.sh run`, on any kind. A database whose VIRTUAL
# column and DEFAULT expressions (MariaDB; on MySQL, which takes no loadable
# function there, a trigger), view, trigger and stored routines call the
# functions, and which holds a stored function of the same name as one of
# them, dumped with the server's own dump tool and restored into fresh
# private servers: without the functions registered (the restore fails, and
# with --force leaves an empty database), in one piece after registering
# (the dump's DROP FUNCTION IF EXISTS then drops the loadable function), and
# in the order that works: the stored routines, then the registration (with
# install.sql, or on MariaDB with the dump's own `--system=udfs
# --insert-ignore` part), then the rest. Restored in that order, every object
# and row is the same as in the source. Each server runs with its installed
# defaults: MySQL 9.7's with its binary log and GTIDs, where each dump sets
# the new server's GTID_PURGED unless told, so that the routines' part is
# dumped without it (as the README says) and the rest's carries the source's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=$root/scripts/server.sh
source_dir=$LOOSETYPE_SERVER_DIR
kind=${LOOSETYPE_SERVER_KIND:-mariadb}
mysql=false
case "$kind" in mysql-*) mysql=true ;; esac
work=$source_dir/restores
mkdir -p "$work"
. "$root/tests/support/checks.sh"
started=()

sql() {
  local dir=$1
  shift
  "$server" client "$dir" "$@"
}
dump() {
  local dir=$1
  shift
  "$server" dump "$dir" --skip-dump-date "$@"
}

# However the test ends; a signal that comes meanwhile (the server.sh run
# around it sends one when it is stopped) must not cut the stops short.
stop_started() {
  local dir
  trap '' INT TERM
  for dir in "${started[@]}"; do "$server" stop "$dir" || true; done
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# fresh DIR: starts a new server in DIR, stopped when the test ends.
fresh() {
  local dir=$1
  started+=("$dir")
  local kinds=()
  [ "$kind" = mariadb ] || kinds=("$kind")
  "$server" start "${kinds[@]}" "$dir" "$(sql "$source_dir" -N -e 'SELECT @@plugin_dir')"
}

# Every object of the database as the server shows it, its rows, and what
# the view and the routines answer. A trigger's creation time is left out.
objects() {
  sql "$1" -N -B shop <<'EOF'
SHOW CREATE TABLE imports;
SHOW CREATE VIEW dated;
SHOW CREATE FUNCTION first_day;
SHOW CREATE PROCEDURE count_dates;
CHECKSUM TABLE imports;
SELECT * FROM imports ORDER BY id;
SELECT * FROM dated ORDER BY id;
SELECT first_day(23), shop.IsDate('x');
CALL count_dates(@dates);
SELECT @dates;
EOF
  sql "$1" -N -B shop -e 'SHOW CREATE TRIGGER imports_check' | cut -f 1-6
}

# A new row on a restored server gets its defaults, its trigger's value and
# its virtual column from the functions.
new_row() {
  sql "$1" -N -B shop -e "INSERT INTO imports (raw) VALUES ('20240229');
    SELECT ok, n, day, checked FROM imports WHERE raw = '20240229'"
}

# The user's own stored IsDate, made while no loadable function holds the
# name; a plain IsDate(...) calls the loadable one once it is registered.
sql "$source_dir" <<'EOF'
CREATE DATABASE shop;
CREATE FUNCTION shop.IsDate(x TEXT) RETURNS INT DETERMINISTIC RETURN 42;
EOF
# install.sql refuses beside it unless told to register all the same.
install_anyway() { { echo 'SET @loosetype_install_anyway = 1;'; cat "$root/sql/install.sql"; } | sql "$1"; }
install_anyway "$source_dir"
if $mysql; then
  sql "$source_dir" shop <<'EOF'
CREATE TABLE imports (id INT AUTO_INCREMENT PRIMARY KEY, raw VARCHAR(40),
  ok INT, n INT, day VARBINARY(10), checked INT);
CREATE TRIGGER imports_check BEFORE INSERT ON imports FOR EACH ROW
  SET NEW.ok = IsDate(NEW.raw), NEW.n = IsNumeric('12'), NEW.day = ymdToDate(23, 1, 5),
      NEW.checked = IsNumeric(NEW.raw);
EOF
else
  sql "$source_dir" shop <<'EOF'
CREATE TABLE imports (id INT AUTO_INCREMENT PRIMARY KEY, raw VARCHAR(40),
  ok INT AS (IsDate(raw)) VIRTUAL, n INT DEFAULT (IsNumeric('12')),
  day VARBINARY(10) DEFAULT (ymdToDate(23, 1, 5)), checked INT);
CREATE TRIGGER imports_check BEFORE INSERT ON imports FOR EACH ROW
  SET NEW.checked = IsNumeric(NEW.raw);
EOF
fi
sql "$source_dir" <<'EOF'
USE shop;
CREATE VIEW dated AS SELECT id, raw, ymdToDate(LEFT(raw, 4), MID(raw, 5, 2), RIGHT(raw, 2)) AS day
  FROM imports WHERE IsDate(raw);
CREATE FUNCTION first_day(y INT) RETURNS VARCHAR(10) DETERMINISTIC RETURN ymdToDate(y, 1, 1);
CREATE PROCEDURE count_dates(OUT dates INT) SELECT COUNT(*) INTO dates FROM imports WHERE IsDate(raw);
INSERT INTO imports (raw) VALUES ('20231225'), ('12/25/23'), ('nope'), ('1.5'), (NULL);
CREATE TABLE notes (id INT PRIMARY KEY, note VARCHAR(20));
INSERT INTO notes VALUES (1, 'calls no function'), (2, 'neither');
EOF
expected=$(objects "$source_dir")

dump "$source_dir" --databases shop --routines >"$work/shop.sql"
# The same database in the two parts the order that restores it takes: the
# stored routines alone, then the rest; on MySQL the routines' part without
# the GTID_PURGED that the rest's adds again.
routines=(--databases shop --routines --no-create-info --no-data --skip-triggers)
gtids=()
$mysql && gtids=(--set-gtid-purged=OFF)
dump "$source_dir" "${routines[@]}" "${gtids[@]}" >"$work/routines.sql"
$mysql && source_gtids=$(sql "$source_dir" -N -e 'SELECT @@GLOBAL.gtid_executed')
dump "$source_dir" --databases shop >"$work/rest.sql"
check "--routines carries no registration" "" "$(grep -i 'SONAME' "$work/shop.sql" || true)"
check "the routines' part holds no table and no view" "" \
  "$(grep -E '^CREATE TABLE|VIEW' "$work/routines.sql" || true)"
if ! $mysql; then
  dump "$source_dir" --system=udfs --insert-ignore >"$work/udfs.sql"
  dump "$source_dir" --system=udfs >"$work/udfs-plain.sql"
  check "--system=udfs --insert-ignore writes CREATE FUNCTION IF NOT EXISTS for each function" \
    "$(sql "$source_dir" -N -e "SELECT COUNT(*) FROM mysql.func WHERE dl = 'loosetype.so'")" \
    "$(grep -c "^CREATE FUNCTION IF NOT EXISTS .* SONAME 'loosetype.so';$" "$work/udfs.sql")"
fi

# Without the functions the restore stops with 1584: on MariaDB at the CREATE
# TABLE, and with --force it goes on to the end and leaves the database
# with the table that calls no function, its rows too, and without the one
# that calls them; on MySQL at the view, whose call the stored IsDate cannot
# take.
bare=$work/bare
fresh "$bare"
status=0
sql "$bare" <"$work/shop.sql" 2>"$work/bare.err" || status=$?
check "a restore without the functions exits 1" 1 "$status"
check "it fails with 1584" "ERROR 1584" "$(grep -o 'ERROR 1584' "$work/bare.err")"
if ! $mysql; then
  status=0
  sql "$bare" --force <"$work/shop.sql" 2>/dev/null || status=$?
  check "a restore with --force exits 0" 0 "$status"
  check "with --force it restores the table that calls no function alone" "notes 2" \
    "$(sql "$bare" -N -e 'SHOW TABLES FROM shop' | paste -sd ' ') $(sql "$bare" -N -e 'SELECT COUNT(*) FROM shop.notes')"
fi

# Registered first, the dump in one piece: its DROP FUNCTION IF EXISTS IsDate,
# before the stored function's CREATE, drops the loadable function.
whole=$work/whole
fresh "$whole"
sql "$whole" <"$root/sql/install.sql"
registered() { sql "$whole" -N -e "SELECT GROUP_CONCAT(name ORDER BY name) FROM mysql.func"; }
but_is_date=$(registered | tr , '\n' | grep -vx IsDate | paste -sd ,)
sql "$whole" --force <"$work/shop.sql" 2>/dev/null || true
check "registered first, a dump in one piece drops the loadable IsDate alone" "$but_is_date" \
  "$(registered)"

# The order that works: the routines, the registration, the rest. Registered
# with install.sql (on MariaDB the plain --system=udfs dump then fails with
# 1125, its --insert-ignore form goes through), and on MariaDB by the dump's
# own --system=udfs --insert-ignore part.
registrations=(install.sql)
$mysql || registrations+=(udfs.sql)
for registration in "${registrations[@]}"; do
  restored=$work/restored-${registration%.sql}
  fresh "$restored"
  sql "$restored" <"$work/routines.sql"
  if [ "$registration" = udfs.sql ]; then
    sql "$restored" <"$work/udfs.sql"
  else
    install_anyway "$restored"
    if ! $mysql; then
      sql "$restored" <"$work/udfs-plain.sql" 2>"$work/registered.err" || true
      check "the plain --system=udfs dump fails with 1125 where the functions exist" \
        "ERROR 1125" "$(grep -o 'ERROR 1125' "$work/registered.err")"
      sql "$restored" <"$work/udfs.sql"
    fi
  fi
  sql "$restored" <"$work/rest.sql"
  check "the routines, $registration, the rest: the same objects and rows" "$expected" \
    "$(objects "$restored")"
  check "a new row there gets the functions' answers" "1	1	2023-01-05	1" \
    "$(new_row "$restored")"
  if $mysql; then
    check "the rest's dump gave the new server the source's transactions as purged" 1 \
      "$(sql "$restored" -N -e "SELECT GTID_SUBSET('$source_gtids', @@GLOBAL.gtid_purged)")"
  fi
done

# On MySQL, with the routines' part dumped as the rest is, its GTID_PURGED
# comes first and the rest's, which holds the same transactions, is refused
# with 3546: no table is restored.
if $mysql; then
  dump "$source_dir" "${routines[@]}" >"$work/routines-gtids.sql"
  overlapping=$work/overlapping
  fresh "$overlapping"
  sql "$overlapping" <"$work/routines-gtids.sql"
  install_anyway "$overlapping"
  sql "$overlapping" <"$work/rest.sql" 2>"$work/overlapping.err" || true
  check "both parts with GTID_PURGED: the rest is refused with 3546" "ERROR 3546" \
    "$(grep -o 'ERROR 3546' "$work/overlapping.err")"
  check "and no table is restored" "" "$(sql "$overlapping" -N -e 'SHOW TABLES FROM shop')"
fi

echo "backups and restores: $failures failed"
[ "$failures" -eq 0 ]
