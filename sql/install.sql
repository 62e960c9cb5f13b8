-- SPDX-License-Identifier: Apache-2.0
-- Registers the loosetype functions on MariaDB and MySQL; loosetype.so must
-- be in the server's plugin directory (SELECT @@plugin_dir). Its tests run it
-- on MariaDB 10.5, 10.11 and 11.8 and on MySQL 9.7; it needs CREATE FUNCTION
-- IF NOT EXISTS (MariaDB 10.1.3, MySQL 8.0.29), but no older release than
-- those tested has run it.
--
-- It registers the names that are missing and leaves every registration that
-- is there as it is, so it may be run again at any time, on any server of a
-- replicated set or cluster, while other sessions call the functions.
-- Replacing a registration is what is never safe under load: the server may
-- hand a call in flight the function it is replacing, or another one, and
-- the caller gets a wrong answer or an error. CREATE FUNCTION ... SONAME
-- makes a loadable function and never touches a stored function, whatever
-- the current database, and IF NOT EXISTS goes to the binary log as it
-- stands, so a replica that registered the functions itself applies it as a
-- no-op.
--
-- A loadable function takes over every unqualified call of a stored function
-- of its name, in the stored function's own database too. So it refuses,
-- registering nothing, while a stored function of a name it is to register
-- exists in any database, and names those databases; to register all the
-- same, once that is decided, set @loosetype_install_anyway = 1 in the
-- session first (README). A name that is registered already is left out of
-- that check, as the script changes nothing for it. To see every stored
-- function the session needs SELECT on mysql.proc on MariaDB, SHOW_ROUTINE
-- on MySQL (granted to the account itself), else it refuses.
--
-- It refuses too, before registering anything, where the session cannot
-- write mysql.func (read_only without the privilege that passes it,
-- super_read_only, a read-only session): MariaDB would keep a name it then
-- failed to write in memory alone, callable until the next restart. Whether
-- the session may write is the server's answer to a write of no row.
--
-- The refusal is a read-only session, so that a client going on past errors
-- (--force) registers nothing either: the session is read-only from its
-- write of no row until the checks have found nothing (each check's result
-- starts as not checked), and a refused session is left so. The refusal's message is the error of a setting no server takes.
-- The script runs with settings of its own (sql_mode among them, whose
-- ORACLE or EMPTY_STRING_IS_NULL would change its expressions) and gives
-- the session's own back at its end, and before a refusal.
SET @loosetype_sql_mode = @@SESSION.sql_mode,
    @loosetype_select_limit = @@SESSION.sql_select_limit,
    @loosetype_concat_max_len = @@SESSION.group_concat_max_len;
SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION', sql_select_limit = 18446744073709551615,
    group_concat_max_len = 1024;
SET @loosetype_refusal = 'loosetype: not installed: its checks did not run',
    @loosetype_mariadb = VERSION() LIKE '%MariaDB%',
    @loosetype_grantee = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''',
                                SUBSTRING_INDEX(CURRENT_USER(), '@', -1), ''''),
    @loosetype_writable = NULL, @loosetype_sees = NULL, @loosetype_stored_checked = NULL;
-- The write of no row, in the session's own mode: the statement before it
-- leaves ROW_COUNT() at 1, which the write sets to 0 only when it ran.
SELECT 1 INTO @loosetype_writable;
INSERT INTO mysql.func (name, ret, dl, type) SELECT 'loosetype', 0, 'loosetype.so', 'function' FROM DUAL WHERE FALSE;
SET @loosetype_writable = ROW_COUNT() = 0;
SET SESSION TRANSACTION READ ONLY;
-- Every stored function is in sight with SELECT on mysql.proc (MariaDB, a
-- read that fails without it) or SHOW_ROUTINE (MySQL).
SET @loosetype_sees_query = IF(@loosetype_mariadb,
  'SELECT COUNT(*) >= 0 INTO @loosetype_sees FROM mysql.proc WHERE FALSE',
  CONCAT('SELECT COUNT(*) > 0 INTO @loosetype_sees FROM information_schema.USER_PRIVILEGES
          WHERE PRIVILEGE_TYPE = ''SHOW_ROUTINE'' AND GRANTEE = ', QUOTE(@loosetype_grantee)));
SET @loosetype_anyway = COALESCE(@loosetype_install_anyway, 0) = 1;
SET @loosetype_sees_query = IF(@loosetype_anyway, 'SET @loosetype_sees = 1', @loosetype_sees_query);
PREPARE loosetype_sees FROM @loosetype_sees_query;
EXECUTE loosetype_sees;
DEALLOCATE PREPARE loosetype_sees;
-- The databases with a stored function of a name not registered yet.
SELECT COUNT(*), GROUP_CONCAT(DISTINCT ROUTINE_SCHEMA ORDER BY ROUTINE_SCHEMA SEPARATOR ', ')
INTO @loosetype_stored_checked, @loosetype_stored
FROM (SELECT ROUTINE_SCHEMA, ROUTINE_NAME AS name FROM information_schema.ROUTINES
      WHERE ROUTINE_TYPE = 'FUNCTION') AS stored_functions
WHERE LOWER(name) IN ('isdate', 'isnumeric', 'ymdtodate')
  AND LOWER(name) NOT IN (SELECT LOWER(name) FROM mysql.func);
SET @loosetype_rows = (SELECT COUNT(*) FROM mysql.func
                       WHERE LOWER(name) IN ('isdate', 'isnumeric', 'ymdtodate'));
SET @loosetype_refusal = CASE
  WHEN @loosetype_writable IS NULL OR NOT @loosetype_writable
    THEN CONCAT('loosetype: not installed: this session cannot write mysql.func (read_only is ',
                @@GLOBAL.read_only, ', or the session is read-only, or lacks INSERT on mysql.*): ',
                'run it where the server takes writes, as an account that may write there')
  WHEN @loosetype_anyway THEN NULL
  WHEN @loosetype_sees IS NULL OR NOT @loosetype_sees OR @loosetype_stored_checked IS NULL
    THEN CONCAT('loosetype: not installed: its check of stored functions failed above or cannot see every one (it needs ',
                IF(@loosetype_mariadb, 'SELECT on mysql.proc', 'SHOW_ROUTINE on *.*, granted to the account itself'), ')')
  WHEN @loosetype_stored IS NOT NULL
    THEN LEFT(CONCAT('loosetype: not installed: stored functions of the names are in ', @loosetype_stored,
                     ', and the functions would take over their unqualified calls there: rename them, ',
                     'or set @loosetype_install_anyway = 1 first'), 400)
END;
-- The refusal, in the session's own settings; the registrations, once the
-- checks have found nothing.
SET SESSION sql_mode = @loosetype_sql_mode, sql_select_limit = @loosetype_select_limit,
    group_concat_max_len = @loosetype_concat_max_len;
SET SESSION default_storage_engine = COALESCE(@loosetype_refusal, @@SESSION.default_storage_engine);
SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION', sql_select_limit = 18446744073709551615,
    group_concat_max_len = 1024;
SET @loosetype_guard = IF(@loosetype_refusal IS NULL, 'SET SESSION TRANSACTION READ WRITE', 'DO 0');
PREPARE loosetype_guard FROM @loosetype_guard;
EXECUTE loosetype_guard;
DEALLOCATE PREPARE loosetype_guard;
SET @loosetype_creates = IF(@loosetype_mariadb,
  'SELECT VARIABLE_VALUE INTO @loosetype_creates FROM information_schema.SESSION_STATUS
   WHERE VARIABLE_NAME = ''COM_CREATE_UDF''', 'SET @loosetype_creates = NULL');
PREPARE loosetype_creates FROM @loosetype_creates;
EXECUTE loosetype_creates;
SET @loosetype_creates_before = @loosetype_creates;
CREATE FUNCTION IF NOT EXISTS IsDate RETURNS INTEGER SONAME 'loosetype.so';
CREATE FUNCTION IF NOT EXISTS IsNumeric RETURNS INTEGER SONAME 'loosetype.so';
CREATE FUNCTION IF NOT EXISTS ymdToDate RETURNS STRING SONAME 'loosetype.so';
-- With IF NOT EXISTS, MariaDB's CREATE FUNCTION is a no-op for a name it holds in
-- memory without its row in mysql.func (left by a CREATE FUNCTION that could
-- not write it): each CREATE FUNCTION counts in Com_create_udf, and each
-- name is to have its row now. MySQL writes the row before it takes the
-- name.
EXECUTE loosetype_creates;
DEALLOCATE PREPARE loosetype_creates;
SET @loosetype_creates = @loosetype_creates - @loosetype_creates_before,
    @loosetype_present = (SELECT GROUP_CONCAT(name ORDER BY name SEPARATOR ', ') FROM mysql.func
                          WHERE LOWER(name) IN ('isdate', 'isnumeric', 'ymdtodate')),
    @loosetype_names = (SELECT COUNT(DISTINCT LOWER(name)) FROM mysql.func
                        WHERE LOWER(name) IN ('isdate', 'isnumeric', 'ymdtodate'));
SET @loosetype_rows = (SELECT COUNT(*) FROM mysql.func
                       WHERE LOWER(name) IN ('isdate', 'isnumeric', 'ymdtodate')) - @loosetype_rows;
-- A table stays open with its triggers and generated columns as they were
-- read, and MariaDB's keep a name they read while it was not registered as a
-- stored function's call (FUNCTION db.IsDate does not exist) until the table
-- is closed; MySQL's look it up again. Once a name has been registered here,
-- FLUSH TABLES closes each table with a trigger, a generated column or an
-- expression as a default, by name: plain FLUSH TABLES leaves a table that
-- is in use meanwhile open as it was read. It needs RELOAD.
SET @loosetype_reload = EXISTS (SELECT 1 FROM information_schema.USER_PRIVILEGES
                                WHERE GRANTEE = @loosetype_grantee AND PRIVILEGE_TYPE = 'RELOAD');
SET SESSION group_concat_max_len = 67108864;
SET @loosetype_flush = IF(@loosetype_refusal IS NULL AND @loosetype_mariadb AND @loosetype_rows > 0
                          AND @loosetype_reload,
  (SELECT CONCAT('FLUSH LOCAL TABLES ',
                 GROUP_CONCAT(DISTINCT CONCAT('`', REPLACE(db, '`', '``'), '`.`', REPLACE(tbl, '`', '``'), '`')
                              SEPARATOR ', '))
   FROM (SELECT EVENT_OBJECT_SCHEMA AS db, EVENT_OBJECT_TABLE AS tbl FROM information_schema.TRIGGERS
         UNION
         SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.COLUMNS
         WHERE GENERATION_EXPRESSION IS NOT NULL OR COLUMN_DEFAULT LIKE '%(%') AS held),
  NULL);
SET SESSION group_concat_max_len = 1024;
SET @loosetype_flush = COALESCE(@loosetype_flush, 'DO 0');
PREPARE loosetype_flush FROM @loosetype_flush;
EXECUTE loosetype_flush;
DEALLOCATE PREPARE loosetype_flush;
-- A name that was registered from another library, with another return type,
-- as an aggregate or in another letter case (the same function to the
-- server, which compares function names so; mysql.func in binary) is left as
-- it is, and the script ends in an error that names it. Both servers store
-- RETURNS INTEGER as 2 and RETURNS STRING as 0.
SET @loosetype_refusal = COALESCE(@loosetype_refusal,
  IF(@loosetype_creates > @loosetype_names,
     CONCAT('loosetype: not installed whole: of the names, mysql.func holds rows for ', COALESCE(@loosetype_present, 'none'),
            ' alone: a name without its row failed above, or is registered in memory alone ',
            '(by a CREATE FUNCTION that could not write its row) until the next restart: ',
            'run DROP FUNCTION for it, then this script again'), NULL),
  (SELECT CONCAT('loosetype: other registration kept: ', GROUP_CONCAT(name ORDER BY name))
   FROM mysql.func
   WHERE LOWER(name) IN ('isdate', 'isnumeric', 'ymdtodate')
     AND NOT (dl = 'loosetype.so' AND type = 'function'
              AND ret <=> CASE name
                              WHEN 'IsDate' THEN 2
                              WHEN 'IsNumeric' THEN 2
                              WHEN 'ymdToDate' THEN 0 END)
   HAVING COUNT(*) > 0),
  IF(@loosetype_mariadb AND @loosetype_rows > 0 AND NOT @loosetype_reload,
     'loosetype: registered; a table read while a name was not registered keeps its triggers and generated columns as read then: have an account with RELOAD run FLUSH TABLES db.t for each table with a trigger or generated column that calls the functions',
     NULL));
SET SESSION sql_mode = @loosetype_sql_mode, sql_select_limit = @loosetype_select_limit,
    group_concat_max_len = @loosetype_concat_max_len;
SET @loosetype_sql_mode = NULL, @loosetype_select_limit = NULL, @loosetype_concat_max_len = NULL,
    @loosetype_mariadb = NULL, @loosetype_grantee = NULL, @loosetype_writable = NULL,
    @loosetype_sees_query = NULL, @loosetype_sees = NULL, @loosetype_anyway = NULL,
    @loosetype_stored_checked = NULL, @loosetype_stored = NULL, @loosetype_guard = NULL,
    @loosetype_creates = NULL, @loosetype_creates_before = NULL, @loosetype_present = NULL, @loosetype_rows = NULL,
    @loosetype_names = NULL, @loosetype_reload = NULL, @loosetype_flush = NULL;
-- The last statement, whose status a client going on past errors returns.
SET SESSION default_storage_engine = COALESCE(@loosetype_refusal, @@SESSION.default_storage_engine),
    @loosetype_refusal = NULL;
