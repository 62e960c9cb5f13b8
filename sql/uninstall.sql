-- SPDX-License-Identifier: Apache-2.0
-- Removes the loosetype functions from MariaDB (10.3 and later).
--
-- Run it only where no other client is connected. A registration dropped
-- while a statement holds the function gives that statement errors, or
-- another function's answers: the server renames a dropped function that is
-- still in use to `*`, and a statement holding it looks it up again by that
-- name, which two such functions share. A statement holds the functions from
-- the moment it is parsed, a prepared statement or a stored routine as long
-- as its session lives, and no statement text shows all of them (a comment
-- between a name and its parenthesis hides a call from any pattern, and the
-- process list keeps only the start of a statement). So the script refuses,
-- and drops nothing, while any other client session is connected
-- (replication threads, the event scheduler and other system threads
-- aside), or while its own session has prepared statements open; no setting
-- overrides that. It drops one function at a time, each after looking again:
-- when a session has connected meanwhile it stops, with the functions before
-- dropped, and says so; run it again once that session has gone.
--
-- It refuses too while a table column (a generated column or a DEFAULT), a
-- view, a trigger, a stored routine or an event of any database uses one of
-- the functions: once they are gone, such a table can no longer be opened,
-- shown or dumped, and such a view fails. The error names the objects. To
-- drop the functions all the same, once that is decided, set
-- @loosetype_uninstall_anyway = 1 in the session first (README). The checks
-- see only what the account may see, so it also refuses an account that
-- does not hold, globally, SELECT, SHOW VIEW, TRIGGER, EVENT and PROCESS
-- (PROCESS alone with the override).
--
-- The checks and the drops are one compound statement, so a client that goes
-- on past errors (--force) still drops nothing once a check fails. The drops
-- run with information_schema as the current database, which holds no
-- stored function: there a DROP FUNCTION can drop only a loadable function,
-- never a user's stored function of the same name, and the script leaves
-- information_schema current. Safe to run again.
USE information_schema;
DELIMITER //
BEGIN NOT ATOMIC
  -- A variable takes the collation of the current database, which may clash
  -- with the catalogue's text: what is compared with a column is written
  -- out at its use, where a literal yields to the column's collation.
  DECLARE anyway BOOLEAN DEFAULT COALESCE(@loosetype_uninstall_anyway, 0) = 1;
  DECLARE users TEXT;
  DECLARE message TEXT;
  DECLARE i INT DEFAULT 0;
  DECLARE function_name TEXT;
  DECLARE dropped TEXT;
  DECLARE prepared BIGINT;

  -- With none of the names registered there is nothing to do, nor to check.
  IF EXISTS (SELECT 1 FROM mysql.func WHERE name IN ('IsDate', 'IsNumeric', 'ymdToDate')) THEN
    IF (SELECT COUNT(DISTINCT PRIVILEGE_TYPE) FROM information_schema.USER_PRIVILEGES
        WHERE GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''',
                               SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')
          AND PRIVILEGE_TYPE IN ('SELECT', 'SHOW VIEW', 'TRIGGER', 'EVENT', 'PROCESS')
          AND (NOT anyway OR PRIVILEGE_TYPE = 'PROCESS')) < IF(anyway, 1, 5) THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT =
        'loosetype: not uninstalled: the account cannot see every session and object that may use the functions (it needs SELECT, SHOW VIEW, TRIGGER, EVENT and PROCESS on *.*)';
    END IF;

    IF NOT anyway THEN
      SELECT GROUP_CONCAT(object ORDER BY object SEPARATOR ', ') INTO users FROM (
        SELECT CONCAT(TABLE_SCHEMA, '.', TABLE_NAME, '.', COLUMN_NAME) AS object,
               CONCAT_WS(' ', COLUMN_DEFAULT, GENERATION_EXPRESSION) AS body
        FROM information_schema.COLUMNS
        WHERE COLUMN_DEFAULT IS NOT NULL OR GENERATION_EXPRESSION IS NOT NULL
        UNION ALL
        SELECT CONCAT(TABLE_SCHEMA, '.', TABLE_NAME), VIEW_DEFINITION FROM information_schema.VIEWS
        UNION ALL
        SELECT CONCAT(TRIGGER_SCHEMA, '.', TRIGGER_NAME), ACTION_STATEMENT
        FROM information_schema.TRIGGERS
        UNION ALL
        SELECT CONCAT(ROUTINE_SCHEMA, '.', ROUTINE_NAME), ROUTINE_DEFINITION
        FROM information_schema.ROUTINES
        UNION ALL
        SELECT CONCAT(EVENT_SCHEMA, '.', EVENT_NAME), EVENT_DEFINITION
        FROM information_schema.EVENTS) AS objects
      -- A call of one of the functions by its bare name, in any letter case:
      -- not a stored function's `db`.`IsDate`(...), nor a longer name that
      -- ends alike.
      WHERE body REGEXP
        '(?i)(^|[^.`[:alnum:]_$])`?(isdate|isnumeric|ymdtodate)`?[[:space:]]*[(]';
      IF users IS NOT NULL THEN
        SET message = CONCAT('loosetype: not uninstalled: the functions are used by ', users);
        IF CHAR_LENGTH(message) > 400 THEN
          SET message = CONCAT(LEFT(message, 397), '...');
        END IF;
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = message;
      END IF;
    END IF;

    -- One function at a time, each once no other client session is here:
    -- a session that connects meanwhile can hold only the function dropped
    -- last, so the server never keeps two dropped functions in use, which
    -- it could no longer tell apart. A system thread has no host; the event
    -- scheduler and a replica's connection run no statement of their own,
    -- nor does a session still logging in or a server's own thread that
    -- shows itself as one (Group Replication's), while it runs none.
    -- Read before the sessions, so that a statement counted here belongs to
    -- this session or to one that the first look at the sessions finds.
    SELECT VARIABLE_VALUE INTO prepared FROM information_schema.GLOBAL_STATUS
    WHERE VARIABLE_NAME = 'PREPARED_STMT_COUNT';
    WHILE i < 3 DO
      SET i = i + 1, dropped = function_name,
          function_name = ELT(i, 'IsDate', 'IsNumeric', 'ymdToDate');
      SELECT GROUP_CONCAT(ID ORDER BY ID) INTO users FROM information_schema.PROCESSLIST
      WHERE ID <> CONNECTION_ID() AND COMMAND NOT IN ('Daemon', 'Binlog Dump')
        AND NOT (USER = 'system user' AND HOST = '')
        AND NOT (COMMAND = 'Connect' AND INFO IS NULL);
      IF users IS NOT NULL THEN
        SET message = LEFT(IF(i = 1,
          CONCAT('loosetype: not uninstalled: sessions ', users,
                 ' are connected and may hold the functions: run it again once every other client has disconnected'),
          CONCAT('loosetype: uninstall stopped after ', dropped,
                 ': sessions ', users,
                 ' connected while it ran: run it again once every other client has disconnected')),
          400);
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = message;
      END IF;
      IF i = 1 AND prepared > 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT =
          'loosetype: not uninstalled: prepared statements are open, and no other session is connected: run it from a client of its own';
      END IF;
      IF EXISTS (SELECT 1 FROM mysql.func WHERE BINARY name = function_name) THEN
        EXECUTE IMMEDIATE CONCAT('DROP FUNCTION ', function_name);
      END IF;
    END WHILE;
  END IF;
END//
DELIMITER ;
