-- SPDX-License-Identifier: Apache-2.0
-- Removes the loosetype functions from MariaDB (10.5 and later).
--
-- Run it only where no other client is connected. A registration dropped
-- while a statement holds the function gives that statement errors, or
-- another function's answers: the server renames a dropped function that is
-- still in use to `*`, and a statement holding it looks it up again by that
-- name, which two such functions share. A statement holds the functions from
-- the moment it is parsed, a prepared statement or a stored routine as long
-- as its session lives, and no statement text shows all of them (a call
-- built at run time shows none, and the process list keeps only the start
-- of a statement). So the script refuses, and drops nothing, while any other
-- client session is connected (replication threads, the event scheduler and
-- other system threads aside), or while the server counts prepared
-- statements (this session's, or those of a session that has just left); no
-- setting overrides that. It drops one function at a time, each after
-- looking again: when a session has connected meanwhile it stops, with the
-- functions before dropped, and says so; run it again once that session has
-- gone.
--
-- It refuses too while a table column (a generated column or a DEFAULT), a
-- view, a trigger, a stored routine or an event of any database names one of
-- the functions: once they are gone, such a table can no longer be opened,
-- shown or dumped, and such a view fails. A name counts wherever it stands
-- as a whole word, in any letter case, in code, a comment, a text or a
-- quoted name, since the server keeps a routine's text as it was written,
-- where a comment may stand between a name and its parenthesis; only a
-- name qualified by a database (`db`.`IsDate`, a stored function's) does
-- not. The error names the objects. To drop the functions all the same, once
-- that is decided, set @loosetype_uninstall_anyway = 1 in the session first
-- (README). The checks see only what the session may see, so it also
-- refuses a session that does not hold, globally, SELECT, SHOW VIEW,
-- TRIGGER, EVENT and PROCESS (PROCESS alone with the override), itself or
-- through its enabled roles, and names the ones it lacks.
--
-- The refusal is a read-only session: the drops then fail, also for a client
-- that goes on past errors (--force). The session is read-only from the
-- start and until the checks have found nothing, so a check that fails
-- drops nothing either, and it gets its own setting back once the drops are
-- over. The refusal's message is the error of a setting no server takes. The
-- drops run with information_schema as the current database, which holds no
-- stored function: DROP FUNCTION there drops only a loadable function, and
-- IF EXISTS makes a name that is not registered no error. A name registered
-- in another letter case is the same function to the server, and is dropped
-- with the others. The script leaves information_schema as the current
-- database. Safe to run again.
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
USE information_schema;
PREPARE loosetype_sessions FROM
  'SELECT GROUP_CONCAT(ID ORDER BY ID) INTO @loosetype_sessions FROM information_schema.PROCESSLIST
   WHERE ID <> CONNECTION_ID() AND COMMAND NOT IN (''Daemon'', ''Binlog Dump'', ''Binlog Dump GTID'')
     AND NOT (USER = ''system user'' AND COALESCE(HOST, '''') = '''')
     AND NOT (COMMAND = ''Connect''
              AND (INFO IS NULL OR INFO = ''Group replication applier module''))';
-- The global privileges an enabled role holds are in mysql.user alone, which
-- is read only when the session has a role enabled.
SET @loosetype_role_privileges = NULL;
SET @loosetype_roles = IF(EXISTS (SELECT 1 FROM information_schema.ENABLED_ROLES
                                  WHERE ROLE_NAME IS NOT NULL),
  'SELECT CONCAT_WS('','', MAX(IF(Select_priv = ''Y'', ''SELECT'', NULL)),
                   MAX(IF(Show_view_priv = ''Y'', ''SHOW VIEW'', NULL)),
                   MAX(IF(Trigger_priv = ''Y'', ''TRIGGER'', NULL)),
                   MAX(IF(Event_priv = ''Y'', ''EVENT'', NULL)),
                   MAX(IF(Process_priv = ''Y'', ''PROCESS'', NULL)))
   INTO @loosetype_role_privileges FROM mysql.user
   WHERE is_role = ''Y'' AND User IN (SELECT ROLE_NAME FROM information_schema.ENABLED_ROLES)',
  'DO 0');
PREPARE loosetype_roles FROM @loosetype_roles;
EXECUTE loosetype_roles;
DEALLOCATE PREPARE loosetype_roles;
SET @loosetype_registered =
  EXISTS (SELECT 1 FROM mysql.func WHERE LOWER(name) IN ('isdate', 'isnumeric', 'ymdtodate')),
  @loosetype_anyway = COALESCE(@loosetype_uninstall_anyway, 0) = 1,
  @loosetype_roles = NULL;
-- The privileges the checks need and the session lacks, itself and through
-- its roles.
SET @loosetype_missing = (
  SELECT GROUP_CONCAT(needed.name ORDER BY needed.at SEPARATOR ', ')
  FROM (SELECT 1 AS at, 'SELECT' AS name UNION ALL SELECT 2, 'SHOW VIEW' UNION ALL
        SELECT 3, 'TRIGGER' UNION ALL SELECT 4, 'EVENT' UNION ALL SELECT 5, 'PROCESS') AS needed
  WHERE (NOT @loosetype_anyway OR needed.name = 'PROCESS')
    AND NOT FIND_IN_SET(needed.name, COALESCE(@loosetype_role_privileges, ''))
    AND NOT EXISTS (
      SELECT 1 FROM information_schema.USER_PRIVILEGES
      WHERE GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''',
                             SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')
        AND PRIVILEGE_TYPE = needed.name));
-- Read before the sessions, so that a statement counted here belongs to
-- this session (the script's own is one) or to one the sessions show, or
-- that has left since.
SET @loosetype_prepared = (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
                           WHERE VARIABLE_NAME = 'Prepared_stmt_count');
EXECUTE loosetype_sessions;
SET @loosetype_refusal = CASE
  WHEN NOT @loosetype_registered THEN NULL
  WHEN @loosetype_missing IS NOT NULL
    THEN CONCAT('loosetype: not uninstalled: the account cannot see every session and object that may use the functions (it lacks ',
                @loosetype_missing, ' on *.*)')
  -- Each message below is NULL (a CONCAT with nothing in it) when its check
  -- finds nothing.
  ELSE COALESCE(
    IF(@loosetype_anyway, NULL,
       (SELECT IF(CHAR_LENGTH(message) > 400, CONCAT(LEFT(message, 397), '...'), message)
        FROM (SELECT CONCAT('loosetype: not uninstalled: the functions are used by ',
                            GROUP_CONCAT(object ORDER BY object SEPARATOR ', ')) AS message
              FROM (SELECT CONCAT(TABLE_SCHEMA, '.', TABLE_NAME, '.', COLUMN_NAME) AS object,
                           CONCAT_WS(' ', COLUMN_DEFAULT, GENERATION_EXPRESSION) AS body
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
                    FROM information_schema.EVENTS) AS objects
              -- A name as a whole word, not right after a database's name
              -- and its dot (nor its quote).
              WHERE body REGEXP
                '(?i)(^|[^.[:alnum:]_$`"]|(^|[^.])[`"])(isdate|isnumeric|ymdtodate)([^[:alnum:]_$]|$)')
              AS used)),
    LEFT(CONCAT('loosetype: not uninstalled: sessions ', @loosetype_sessions,
                ' are connected and may hold the functions: run it again once every other client has disconnected'), 400),
    IF(@loosetype_prepared > 1,
       CONCAT('loosetype: not uninstalled: the server counts prepared statements (', @loosetype_prepared - 1,
              '), of this session or of a session that has just left: run it again from a new session'),
       NULL))
END;
-- The refusal, or each function, once no other session is here.
SET SESSION tx_read_only = @loosetype_refusal IS NOT NULL OR @loosetype_read_only;
SET SESSION default_storage_engine = COALESCE(@loosetype_refusal, @@session.default_storage_engine);
DROP FUNCTION IF EXISTS IsDate;
EXECUTE loosetype_sessions;
SET @loosetype_refusal = COALESCE(@loosetype_refusal, IF(@loosetype_registered,
  LEFT(CONCAT('loosetype: uninstall stopped after IsDate: sessions ', @loosetype_sessions,
              ' connected while it ran: run it again once every other client has disconnected'), 400), NULL));
SET SESSION tx_read_only = @loosetype_refusal IS NOT NULL OR @loosetype_read_only;
SET SESSION default_storage_engine = COALESCE(@loosetype_refusal, @@session.default_storage_engine);
DROP FUNCTION IF EXISTS IsNumeric;
EXECUTE loosetype_sessions;
SET @loosetype_refusal = COALESCE(@loosetype_refusal, IF(@loosetype_registered,
  LEFT(CONCAT('loosetype: uninstall stopped after IsNumeric: sessions ', @loosetype_sessions,
              ' connected while it ran: run it again once every other client has disconnected'), 400), NULL));
SET SESSION tx_read_only = @loosetype_refusal IS NOT NULL OR @loosetype_read_only;
SET SESSION default_storage_engine = COALESCE(@loosetype_refusal, @@session.default_storage_engine);
DROP FUNCTION IF EXISTS ymdToDate;
DEALLOCATE PREPARE loosetype_sessions;
SET SESSION tx_read_only = @loosetype_read_only;
SET @loosetype_read_only = NULL, @loosetype_refusal = NULL, @loosetype_registered = NULL,
    @loosetype_anyway = NULL, @loosetype_prepared = NULL, @loosetype_sessions = NULL,
    @loosetype_role_privileges = NULL, @loosetype_missing = NULL;
