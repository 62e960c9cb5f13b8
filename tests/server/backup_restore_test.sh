#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Run inside `scripts/server.sh run`. A database whose VIRTUAL column, DEFAULT
# expressions, view, trigger and stored routines call the functions, dumped
# with mariadb-dump and restored into fresh private servers: without the
# functions registered (the restore fails, and with --force leaves an empty
# database), and in the two orders that work, registering first with
# install.sql or with the dump's own `--system=udfs --insert-ignore` part.
# Restored in order, every object and row is the same as in the source.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=$root/scripts/server.sh
source_dir=$LOOSETYPE_SERVER_DIR
work=$source_dir/restores
mkdir -p "$work"
failures=0
started=()

sql() {
  local dir=$1
  shift
  "$server" client "$dir" "$@"
}
dump() {
  local dir=$1
  shift
  mariadb-dump --no-defaults --socket="$dir/mysqld.sock" --user="$LOOSETYPE_SQL_USER" \
    --skip-dump-date "$@"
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
  "$server" start "$dir" "$(sql "$source_dir" -N -e 'SELECT @@plugin_dir')"
}

# check WHAT EXPECTED GOT
check() {
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    failures=$((failures + 1))
    echo "FAIL $1"
    diff <(echo "$2") <(echo "$3") || true
  fi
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
SELECT first_day(23);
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

sql "$source_dir" <"$root/sql/install.sql"
sql "$source_dir" <<'EOF'
CREATE DATABASE shop;
USE shop;
CREATE TABLE imports (id INT AUTO_INCREMENT PRIMARY KEY, raw VARCHAR(40),
  ok INT AS (IsDate(raw)) VIRTUAL, n INT DEFAULT (IsNumeric('12')),
  day VARBINARY(10) DEFAULT (ymdToDate(23, 1, 5)), checked INT);
CREATE VIEW dated AS SELECT id, raw, ymdToDate(LEFT(raw, 4), MID(raw, 5, 2), RIGHT(raw, 2)) AS day
  FROM imports WHERE IsDate(raw);
CREATE TRIGGER imports_check BEFORE INSERT ON imports FOR EACH ROW
  SET NEW.checked = IsNumeric(NEW.raw);
CREATE FUNCTION first_day(y INT) RETURNS VARCHAR(10) DETERMINISTIC RETURN ymdToDate(y, 1, 1);
CREATE PROCEDURE count_dates(OUT dates INT) SELECT COUNT(*) INTO dates FROM imports WHERE IsDate(raw);
INSERT INTO imports (raw) VALUES ('20231225'), ('12/25/23'), ('nope'), ('1.5'), (NULL);
EOF
expected=$(objects "$source_dir")

dump "$source_dir" --databases shop --routines >"$work/shop.sql"
dump "$source_dir" --system=udfs --insert-ignore >"$work/udfs.sql"
dump "$source_dir" --system=udfs >"$work/udfs-plain.sql"
check "--system=udfs --insert-ignore writes CREATE FUNCTION IF NOT EXISTS for each function" \
  "$(sql "$source_dir" -N -e "SELECT COUNT(*) FROM mysql.func WHERE dl = 'loosetype.so'")" \
  "$(grep -c "^CREATE FUNCTION IF NOT EXISTS .* SONAME 'loosetype.so';$" "$work/udfs.sql")"
check "--routines carries no registration" "" "$(grep -i 'SONAME' "$work/shop.sql" || true)"

# Without the functions: the restore stops at the CREATE TABLE; with --force
# it goes on to the end and leaves the database without a table.
bare=$work/bare
fresh "$bare"
status=0
sql "$bare" <"$work/shop.sql" 2>"$work/bare.err" || status=$?
check "a restore without the functions exits 1" 1 "$status"
check "it fails with 1584 at the CREATE TABLE" "ERROR 1584" \
  "$(grep -o 'ERROR 1584' "$work/bare.err")"
status=0
sql "$bare" --force <"$work/shop.sql" 2>/dev/null || status=$?
check "a restore with --force exits 0" 0 "$status"
check "with --force it leaves no table" "" "$(sql "$bare" -N -e 'SHOW TABLES FROM shop')"

# Registered first with install.sql: the plain --system=udfs dump then fails
# with 1125, its --insert-ignore form goes through; the restore is whole.
registered=$work/registered
fresh "$registered"
sql "$registered" <"$root/sql/install.sql"
sql "$registered" <"$work/udfs-plain.sql" 2>"$work/registered.err" || true
check "the plain --system=udfs dump fails with 1125 where the functions exist" "ERROR 1125" \
  "$(grep -o 'ERROR 1125' "$work/registered.err")"
sql "$registered" <"$work/udfs.sql"
sql "$registered" <"$work/shop.sql"
check "registered with install.sql, then restored: the same objects and rows" "$expected" \
  "$(objects "$registered")"
check "a new row there gets the functions' answers" "1	1	2023-01-05	1" "$(new_row "$registered")"

# Registered by the dump's own --system=udfs --insert-ignore part.
from_dump=$work/from_dump
fresh "$from_dump"
sql "$from_dump" <"$work/udfs.sql"
sql "$from_dump" <"$work/shop.sql"
check "registered by the udfs dump, then restored: the same objects and rows" "$expected" \
  "$(objects "$from_dump")"
check "a new row there gets the functions' answers" "1	1	2023-01-05	1" "$(new_row "$from_dump")"

echo "backups and restores: $failures failed"
[ "$failures" -eq 0 ]
