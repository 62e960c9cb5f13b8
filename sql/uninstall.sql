-- SPDX-License-Identifier: Apache-2.0
-- Removes the loosetype functions from MariaDB (10.5 and later).
--
-- Run it only where no other client is connected. A registration dropped
-- while a statement holds the function gives that statement errors, or
-- another function's answers: the server renames a dropped function that is
-- still in use to `*`, and a statement holding it looks it up again by that
-- name, which two such functions share. A statement holds the functions from
-- the moment it is parsed, a prepared statement or a stored routine as long
-- as its session lives, and no statement text shows all of them (a call built
-- at run time shows none, and the process list keeps only the start of a
-- statement). So the script refuses, and drops nothing, while any other
-- client session is connected (replication threads, the event scheduler and
-- other system threads, MariaDB's delayed-insert threads among them, aside),
-- or while the server counts prepared statements (this session's, or those of
-- a session that has just left); no setting overrides that. It drops one
-- function at a time, each after looking again: when a session has connected
-- meanwhile it stops, with the functions before dropped, and says so; run it
-- again once that session has gone.
--
-- It refuses too while a table column (a generated column or a DEFAULT), a
-- view, a trigger, a stored routine or an event of any database names one of
-- the functions: once they are gone, such a table can no longer be opened,
-- shown or dumped, and such a view fails. A name counts wherever it stands
-- as a whole word, in any letter case, in code, a comment, a text or a
-- quoted name, since the server keeps a routine's text as it was written,
-- where a comment may stand between a name and its parenthesis; only a
-- name qualified by a database (`db`.`IsDate`, a stored function's) does
-- not. The error names the objects, and a table the server cannot open,
-- whose columns it cannot show. To drop the functions all the same, once
-- that is decided, set @loosetype_uninstall_anyway = 1 in the session first
-- (README). The checks see only what the session may see, so it also
-- refuses a session that does not hold, globally, SELECT, SHOW VIEW,
-- TRIGGER, EVENT and PROCESS (PROCESS alone with the override), itself or
-- through its enabled roles and PUBLIC, and names the ones it lacks.
--
-- The refusal is a read-only session: the drops then fail, also for a client
-- that goes on past errors (--force). The session is read-only from the start
-- and until the checks have found nothing, so a check that fails drops
-- nothing either, and it gets its own setting back once the drops are over.
-- The refusal's message is the error of a setting no server takes. The drops
-- run with information_schema as the current database, which holds no stored
-- function: DROP FUNCTION there drops only a loadable function, and IF EXISTS
-- makes a name that is not registered no error. Every check's result is "not
-- checked" until that check has run, and a check that did not run is a
-- refusal. Only loosetype's own registrations are dropped, as install.sql
-- makes them: another of the names (another library, return type or letter
-- case) is kept and named, and the client stops there before any drop; with
-- --force the drop of that name fails (the session is read-only for it) and
-- loosetype's own are dropped. The script leaves information_schema as the
-- current database. Safe to run again.
--
-- A client session is one with a host, other than the event scheduler and a
-- replica's connection, which run no statement of their own, and other than
-- a session still logging in or a server's own thread that shows itself as
-- one while it runs no statement (MySQL's Group Replication applier shows
-- its name there); the statement that reads them is the script's own
-- prepared statement, the one statement of its own that the server counts
-- when it looks. What is compared with the catalogue's text is written out
-- at its use, as a literal takes the collation of the catalogue's text where
-- a variable would clash with it.
SET @loosetype_read_only = @@session.tx_read_only,
    @loosetype_refusal = 'loosetype: not uninstalled: its checks did not run';
SET SESSION tx_read_only = 1;
-- The session's own settings, given back at the end as a dump file does:
-- the script's statements mean what they say in no sql_mode but the empty
-- one (ORACLE's parser and its CONCAT, ANSI_QUOTES, PIPES_AS_CONCAT), a list
-- it reads must not be cut short, and a long text is read piece by piece.
SET @loosetype_sql_mode = @@session.sql_mode, SESSION sql_mode = '',
    @loosetype_concat_max = @@session.group_concat_max_len, SESSION group_concat_max_len = 1048576,
    @loosetype_select_limit = @@session.sql_select_limit, SESSION sql_select_limit = 18446744073709551615,
    @loosetype_recursion = @@session.max_recursive_iterations, SESSION max_recursive_iterations = 4294967295;
USE information_schema;
-- Each check's result is NULL, not checked, until the check has run: ''
-- when it found nothing, else what it found.
SET @loosetype_own = NULL, @loosetype_kept = NULL, @loosetype_kept_names = NULL,
    @loosetype_missing = NULL, @loosetype_restrictions = NULL, @loosetype_used = NULL,
    @loosetype_unseen = NULL, @loosetype_sessions = NULL, @loosetype_prepared = NULL,
    @loosetype_role_privileges = NULL, @loosetype_roles = NULL, @loosetype_parameters = NULL;
PREPARE loosetype_sessions FROM
  'SELECT COALESCE(GROUP_CONCAT(ID ORDER BY ID), '''') INTO @loosetype_sessions
   FROM information_schema.PROCESSLIST
   WHERE ID <> CONNECTION_ID()
     AND COMMAND NOT IN (''Daemon'', ''Binlog Dump'', ''Binlog Dump GTID'', ''Delayed insert'')
     AND NOT (USER = ''system user'' AND COALESCE(HOST, '''') = '''')
     AND NOT (COMMAND = ''Connect''
              AND (INFO IS NULL OR INFO = ''Group replication applier module''))';
-- The registrations that are loosetype's own, as install.sql makes them,
-- and the others of the names, which it keeps.
SELECT COALESCE(GROUP_CONCAT(IF(own, name, NULL) ORDER BY name), ''),
       COALESCE(GROUP_CONCAT(IF(own, NULL, CONCAT(IF(type = 'aggregate', 'AGGREGATE ', ''), name, ' RETURNS ',
                                                  COALESCE(ELT(ret + 1, 'STRING', 'REAL', 'INTEGER', 'ROW', 'DECIMAL'), ret),
                                                  ' SONAME ', dl))
                             ORDER BY name SEPARATOR ', '), ''),
       COALESCE(GROUP_CONCAT(IF(own, NULL, LOWER(name))), '')
FROM (SELECT name, dl, ret, type, COALESCE(dl = 'loosetype.so' AND type = 'function'
                                AND ret <=> CASE name
                                                WHEN 'IsDate' THEN 2
                                                WHEN 'IsNumeric' THEN 2
                                                WHEN 'ymdToDate' THEN 0 END, FALSE) AS own
      FROM mysql.func WHERE LOWER(name) IN ('isdate', 'isnumeric', 'ymdtodate')) AS registered
INTO @loosetype_own, @loosetype_kept, @loosetype_kept_names;
-- The global privileges of an enabled role, and of the role PUBLIC that
-- every account holds (MariaDB 10.11 and later), are in mysql.user alone,
-- which is read when the session has a role enabled or may read it: by its
-- own SELECT on *.*, or by SELECT on mysql from anywhere, which shows it
-- every account's privileges.
SET @loosetype_roles = IF(EXISTS (SELECT 1 FROM information_schema.ENABLED_ROLES
                                  WHERE ROLE_NAME IS NOT NULL)
                          OR EXISTS (SELECT 1 FROM information_schema.USER_PRIVILEGES
                                     WHERE GRANTEE <> CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''',
                                                             SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')
                                        OR PRIVILEGE_TYPE = 'SELECT'),
  'SELECT CONCAT_WS('','', MAX(IF(Select_priv = ''Y'', ''SELECT'', NULL)),
                   MAX(IF(Show_view_priv = ''Y'', ''SHOW VIEW'', NULL)),
                   MAX(IF(Trigger_priv = ''Y'', ''TRIGGER'', NULL)),
                   MAX(IF(Event_priv = ''Y'', ''EVENT'', NULL)),
                   MAX(IF(Process_priv = ''Y'', ''PROCESS'', NULL)))
   INTO @loosetype_role_privileges FROM mysql.user
   WHERE is_role = ''Y''
     AND (User IN (SELECT ROLE_NAME FROM information_schema.ENABLED_ROLES)
          OR (User = ''PUBLIC'' AND Host = ''''))',
  'DO 0');
PREPARE loosetype_roles FROM @loosetype_roles;
EXECUTE loosetype_roles;
DEALLOCATE PREPARE loosetype_roles;
SET @loosetype_anyway = COALESCE(@loosetype_uninstall_anyway, 0) = 1, @loosetype_roles = NULL;
-- The privileges the checks need and the session lacks, itself and through
-- its roles.
SET @loosetype_missing = (
  SELECT COALESCE(GROUP_CONCAT(needed.name ORDER BY needed.at SEPARATOR ', '), '')
  FROM (SELECT 1 AS at, 'SELECT' AS name UNION ALL SELECT 2, 'SHOW VIEW' UNION ALL
        SELECT 3, 'TRIGGER' UNION ALL SELECT 4, 'EVENT' UNION ALL SELECT 5, 'PROCESS') AS needed
  WHERE (NOT @loosetype_anyway OR needed.name = 'PROCESS')
    AND NOT FIND_IN_SET(needed.name, COALESCE(@loosetype_role_privileges, ''))
    AND NOT EXISTS (
      SELECT 1 FROM information_schema.USER_PRIVILEGES
      WHERE GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''',
                             SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')
        AND PRIVILEGE_TYPE = needed.name));
-- The databases a partial revoke hides from the account: MariaDB has none.
SET @loosetype_restrictions = '';
-- The objects that name a function. A text is read in pieces of 8000
-- characters, each with the 2 before it and up to 100 after, so that a
-- regular expression's time and memory do not grow with it: the dots and
-- the underscore about a piece let no name match at its edges that the text
-- does not hold there, and the spaces about the text stand for its start
-- and end.
SET @loosetype_used = IF(@loosetype_anyway, '', (
  SELECT COALESCE(IF(CHAR_LENGTH(list) > 300, CONCAT(LEFT(list, 297), '...'), list), '')
  FROM (
    WITH RECURSIVE objects (object, body) AS (
           SELECT CONCAT(TABLE_SCHEMA, '.', TABLE_NAME, '.', COLUMN_NAME),
                  CONCAT_WS(' ', COLUMN_DEFAULT, GENERATION_EXPRESSION)
           FROM information_schema.COLUMNS
           WHERE COLUMN_DEFAULT IS NOT NULL OR GENERATION_EXPRESSION IS NOT NULL
           UNION ALL
           SELECT CONCAT(TABLE_SCHEMA, '.', TABLE_NAME), VIEW_DEFINITION
           FROM information_schema.VIEWS
           UNION ALL
           SELECT CONCAT(TRIGGER_SCHEMA, '.', TRIGGER_NAME), ACTION_STATEMENT
           FROM information_schema.TRIGGERS
           UNION ALL
           SELECT CONCAT(ROUTINE_SCHEMA, '.', ROUTINE_NAME), ROUTINE_DEFINITION
           FROM information_schema.ROUTINES
           UNION ALL
           SELECT CONCAT(EVENT_SCHEMA, '.', EVENT_NAME), EVENT_DEFINITION
           FROM information_schema.EVENTS),
         pieces (at) AS (
           SELECT 0
           UNION ALL
           SELECT at + 8000 FROM pieces
           WHERE at + 8000 < (SELECT MAX(CHAR_LENGTH(body)) + 3 FROM objects))
    SELECT GROUP_CONCAT(DISTINCT object ORDER BY object SEPARATOR ', ') AS list
    FROM objects JOIN pieces ON pieces.at < CHAR_LENGTH(body) + 3
    -- A name as a whole word, not right after a database's name and its dot
    -- (nor its quote).
    WHERE CONCAT('..', SUBSTRING(CONCAT('  ', body, ' '), at + 1, 8100), '_') REGEXP
      '(?i)(^|[^.[:alnum:]_$`"]|(^|[^.])[`"])(isdate|isnumeric|ymdtodate)([^[:alnum:]_$]|$)')
    AS used));
-- A routine's parameters, with their DEFAULTs (MariaDB 11.8), are in
-- mysql.proc alone, read once the account is known to hold SELECT.
SET @loosetype_parameters = IF(@loosetype_anyway, '', NULL),
    @loosetype_roles = IF(@loosetype_anyway OR @loosetype_missing <> '', 'DO 0',
  'SELECT COALESCE(GROUP_CONCAT(CONCAT(db, ''.'', name) ORDER BY db, name SEPARATOR '', ''), '''')
   INTO @loosetype_parameters FROM mysql.proc
   WHERE CONCAT(''  '', CONVERT(param_list USING utf8mb4), '' '') REGEXP
     ''(?i)(^|[^.[:alnum:]_$`"]|(^|[^.])[`"])(isdate|isnumeric|ymdtodate)([^[:alnum:]_$]|$)''');
PREPARE loosetype_parameters FROM @loosetype_roles;
EXECUTE loosetype_parameters;
DEALLOCATE PREPARE loosetype_parameters;
SET @loosetype_roles = NULL;
-- A table the server cannot open (a generated column or a DEFAULT that
-- calls a function it cannot find) shows no column: its expressions are
-- unseen. Only the names of tables are read, which the server lists
-- without opening them (MariaDB 10.5 leaves out a table it cannot open as
-- soon as more is asked); a view is read whole by the check above.
SET @loosetype_unseen = IF(@loosetype_anyway, '', (
  SELECT COALESCE(GROUP_CONCAT(CONCAT(listed.TABLE_SCHEMA, '.', listed.TABLE_NAME)
                               ORDER BY listed.TABLE_SCHEMA, listed.TABLE_NAME SEPARATOR ', '), '')
  FROM (SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.TABLES) AS listed
  LEFT JOIN (SELECT DISTINCT TABLE_SCHEMA, TABLE_NAME FROM information_schema.COLUMNS) AS shown
    ON shown.TABLE_SCHEMA = listed.TABLE_SCHEMA AND shown.TABLE_NAME = listed.TABLE_NAME
  LEFT JOIN (SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.VIEWS) AS views
    ON views.TABLE_SCHEMA = listed.TABLE_SCHEMA AND views.TABLE_NAME = listed.TABLE_NAME
  WHERE shown.TABLE_NAME IS NULL AND views.TABLE_NAME IS NULL));
-- Read before the sessions, so that a statement counted here belongs to
-- this session (the script's own is one) or to one the sessions show, or
-- that has left since.
SET @loosetype_prepared = (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
                           WHERE VARIABLE_NAME = 'Prepared_stmt_count');
EXECUTE loosetype_sessions;
SET @loosetype_refusal = CASE
  WHEN @loosetype_own = '' THEN NULL
  WHEN @loosetype_missing <> ''
    THEN CONCAT('loosetype: not uninstalled: the account cannot see every session and object that may use the functions (it lacks ',
                @loosetype_missing, ' on *.*)')
  WHEN @loosetype_own IS NULL OR @loosetype_missing IS NULL OR @loosetype_restrictions IS NULL
       OR @loosetype_used IS NULL OR @loosetype_parameters IS NULL OR @loosetype_unseen IS NULL
       OR @loosetype_sessions IS NULL
       OR @loosetype_prepared IS NULL
    THEN CONCAT('loosetype: not uninstalled: its check of ',
                CONCAT_WS(', ', IF(@loosetype_own IS NULL, 'the registrations', NULL),
                          IF(@loosetype_missing IS NULL, 'the privileges', NULL),
                          IF(@loosetype_restrictions IS NULL, 'the partial revokes', NULL),
                          IF(@loosetype_used IS NULL, 'the objects', NULL),
                          IF(@loosetype_parameters IS NULL, 'the parameters', NULL),
                          IF(@loosetype_unseen IS NULL, 'the tables', NULL),
                          IF(@loosetype_sessions IS NULL, 'the sessions', NULL),
                          IF(@loosetype_prepared IS NULL, 'the prepared statements', NULL)),
                ' did not run (the error before says why): run it again once it can')
  WHEN @loosetype_restrictions <> '' AND NOT @loosetype_anyway
    THEN LEFT(CONCAT('loosetype: not uninstalled: the account cannot see every object that may use the functions (partial revokes on ',
                     @loosetype_restrictions, '): run it from an account without them'), 400)
  WHEN @loosetype_used <> '' OR @loosetype_parameters <> ''
    THEN LEFT(CONCAT('loosetype: not uninstalled: the functions are used by ',
                     CONCAT_WS(', ', NULLIF(@loosetype_used, ''), NULLIF(@loosetype_parameters, ''))), 400)
  WHEN @loosetype_unseen <> ''
    THEN LEFT(CONCAT('loosetype: not uninstalled: the server cannot open table ', @loosetype_unseen,
                     ', so its columns are unseen: make it open (a SELECT from it says why) or drop it, and run it again'), 400)
  WHEN @loosetype_sessions <> ''
    THEN LEFT(CONCAT('loosetype: not uninstalled: sessions ', @loosetype_sessions,
                     ' are connected and may hold the functions: run it again once every other client has disconnected'), 400)
  WHEN @loosetype_prepared > 1
    THEN CONCAT('loosetype: not uninstalled: the server counts prepared statements (', @loosetype_prepared - 1,
                '), of this session or of a session that has just left: run it again from a new session')
END;
-- The refusal, or the registrations kept: a client that goes on past errors
-- (--force) then drops loosetype's own, each once no other session is here.
SET SESSION tx_read_only = @loosetype_refusal IS NOT NULL OR @loosetype_read_only;
SET SESSION default_storage_engine = COALESCE(@loosetype_refusal,
  IF(@loosetype_kept = '', NULL,
     LEFT(CONCAT('loosetype: other registrations kept: ', @loosetype_kept,
                 IF(@loosetype_own = '', ' (none of loosetype''s own is registered)',
                    CONCAT(': run it with --force to drop loosetype''s own (', @loosetype_own,
                           ') and keep them'))), 400)),
  @@session.default_storage_engine);
SET SESSION tx_read_only = 1;
SET SESSION tx_read_only = @loosetype_refusal IS NOT NULL OR FIND_IN_SET('isdate', @loosetype_kept_names)
                           OR @loosetype_read_only;
DROP FUNCTION IF EXISTS IsDate;
SET @loosetype_sessions = NULL;
EXECUTE loosetype_sessions;
SET @loosetype_refusal = COALESCE(@loosetype_refusal, IF(@loosetype_own = '', NULL, CASE
  WHEN @loosetype_sessions IS NULL
    THEN 'loosetype: uninstall stopped after IsDate: its check of the sessions did not run (the error before says why): run it again once it can'
  WHEN @loosetype_sessions <> ''
    THEN LEFT(CONCAT('loosetype: uninstall stopped after IsDate: sessions ', @loosetype_sessions,
                     ' connected while it ran: run it again once every other client has disconnected'), 400)
END));
SET SESSION tx_read_only = @loosetype_refusal IS NOT NULL OR @loosetype_read_only;
SET SESSION default_storage_engine = COALESCE(@loosetype_refusal, @@session.default_storage_engine);
SET SESSION tx_read_only = 1;
SET SESSION tx_read_only = @loosetype_refusal IS NOT NULL OR FIND_IN_SET('isnumeric', @loosetype_kept_names)
                           OR @loosetype_read_only;
DROP FUNCTION IF EXISTS IsNumeric;
SET @loosetype_sessions = NULL;
EXECUTE loosetype_sessions;
SET @loosetype_refusal = COALESCE(@loosetype_refusal, IF(@loosetype_own = '', NULL, CASE
  WHEN @loosetype_sessions IS NULL
    THEN 'loosetype: uninstall stopped after IsNumeric: its check of the sessions did not run (the error before says why): run it again once it can'
  WHEN @loosetype_sessions <> ''
    THEN LEFT(CONCAT('loosetype: uninstall stopped after IsNumeric: sessions ', @loosetype_sessions,
                     ' connected while it ran: run it again once every other client has disconnected'), 400)
END));
SET SESSION tx_read_only = @loosetype_refusal IS NOT NULL OR @loosetype_read_only;
SET SESSION default_storage_engine = COALESCE(@loosetype_refusal, @@session.default_storage_engine);
SET SESSION tx_read_only = 1;
SET SESSION tx_read_only = @loosetype_refusal IS NOT NULL OR FIND_IN_SET('ymdtodate', @loosetype_kept_names)
                           OR @loosetype_read_only;
DROP FUNCTION IF EXISTS ymdToDate;
DEALLOCATE PREPARE loosetype_sessions;
SET SESSION tx_read_only = @loosetype_read_only;
SET SESSION sql_mode = @loosetype_sql_mode, SESSION group_concat_max_len = @loosetype_concat_max,
    SESSION sql_select_limit = @loosetype_select_limit,
    SESSION max_recursive_iterations = @loosetype_recursion;
SET @loosetype_read_only = NULL, @loosetype_refusal = NULL, @loosetype_own = NULL,
    @loosetype_kept = NULL, @loosetype_kept_names = NULL, @loosetype_anyway = NULL,
    @loosetype_prepared = NULL, @loosetype_sessions = NULL, @loosetype_role_privileges = NULL,
    @loosetype_missing = NULL, @loosetype_restrictions = NULL, @loosetype_used = NULL,
    @loosetype_unseen = NULL, @loosetype_sql_mode = NULL, @loosetype_concat_max = NULL,
    @loosetype_select_limit = NULL, @loosetype_recursion = NULL, @loosetype_roles = NULL,
    @loosetype_parameters = NULL;
