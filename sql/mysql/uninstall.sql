-- SPDX-License-Identifier: Apache-2.0
-- Removes the loosetype functions from MySQL (8.0.29 and later).
--
-- Run it only where nothing calls the functions. A registration dropped while
-- other sessions call the function gives them errors, and, once the
-- functions are registered again, wrong answers: the server may hand a call
-- in flight another function of the set. So the script refuses, and drops
-- nothing, while another session runs a statement that names one of the
-- functions (it sees them in the process list). It refuses too while a view,
-- a trigger, a stored routine or an event of any database uses one of them
-- (MySQL takes them in no column), and names them: such a view fails once
-- they are gone. To drop the functions all the same, once that is decided:
--   SET @loosetype_uninstall_anyway = 1; SOURCE uninstall.sql
-- The check sees only what the account may see, so it also refuses an
-- account that does not hold, globally, SELECT, SHOW VIEW, TRIGGER, EVENT and
-- PROCESS.
--
-- MySQL runs no compound statement outside a stored program, and a stored
-- program may not drop a function, so the refusal is a read-only session:
-- the drops then fail, also for a client that goes on past errors (--force).
-- The session is read-only from the start and until the checks have found
-- nothing, so a check that fails drops nothing either. The drops run with
-- information_schema as the current database, which holds no stored
-- function: DROP FUNCTION there drops only a loadable function, and IF
-- EXISTS makes a name that is not registered no error. The script leaves
-- information_schema as the current database, and a refused run leaves the
-- session read-only: run it from a client of its own. Safe to run again.
--
-- A call of one of the functions is its bare name in any letter case, not a
-- stored function's `db`.`IsDate`(...) nor a longer name that ends alike; the
-- pattern is written out at each use, as a literal takes the collation of
-- the catalogue's text where a variable would clash with it.
SET @loosetype_read_only = @@session.transaction_read_only,
    @loosetype_refusal = 'loosetype: not uninstalled: its checks did not run';
SET SESSION transaction_read_only = 1;
USE information_schema;
SET @loosetype_refusal = CASE
  WHEN NOT EXISTS (SELECT 1 FROM mysql.func WHERE name IN ('IsDate', 'IsNumeric', 'ymdToDate'))
    THEN NULL
  -- A session running a statement that names a function, first: its message
  -- is NULL (a CONCAT with no session in it) when there is none.
  ELSE COALESCE(
    (SELECT LEFT(CONCAT('loosetype: not uninstalled: sessions ', GROUP_CONCAT(ID ORDER BY ID),
                        ' are running statements that call the functions'), 400)
     FROM performance_schema.processlist
     WHERE ID <> CONNECTION_ID() AND INFO REGEXP
       '(?i)(^|[^.`[:alnum:]_$])`?(isdate|isnumeric|ymdtodate)`?[[:space:]]*[(]'),
    CASE
      WHEN COALESCE(@loosetype_uninstall_anyway, 0) = 1 THEN NULL
      WHEN (SELECT COUNT(DISTINCT PRIVILEGE_TYPE) FROM information_schema.USER_PRIVILEGES
            WHERE GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''',
                                   SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')
              AND PRIVILEGE_TYPE IN ('SELECT', 'SHOW VIEW', 'TRIGGER', 'EVENT', 'PROCESS')) < 5
        THEN 'loosetype: not uninstalled: the account cannot see every object that may use the functions (it needs SELECT, SHOW VIEW, TRIGGER, EVENT and PROCESS on *.*)'
      -- NULL, again, when no object uses them.
      ELSE (SELECT IF(CHAR_LENGTH(message) > 400, CONCAT(LEFT(message, 397), '...'), message)
            FROM (SELECT CONCAT('loosetype: not uninstalled: the functions are used by ',
                                GROUP_CONCAT(object ORDER BY object SEPARATOR ', ')) AS message
                  FROM (SELECT CONCAT(TABLE_SCHEMA, '.', TABLE_NAME) AS object,
                               VIEW_DEFINITION AS body FROM information_schema.VIEWS
                        UNION ALL
                        SELECT CONCAT(TRIGGER_SCHEMA, '.', TRIGGER_NAME), ACTION_STATEMENT
                        FROM information_schema.TRIGGERS
                        UNION ALL
                        SELECT CONCAT(ROUTINE_SCHEMA, '.', ROUTINE_NAME), ROUTINE_DEFINITION
                        FROM information_schema.ROUTINES
                        UNION ALL
                        SELECT CONCAT(EVENT_SCHEMA, '.', EVENT_NAME), EVENT_DEFINITION
                        FROM information_schema.EVENTS) AS objects
                  WHERE body REGEXP
                    '(?i)(^|[^.`[:alnum:]_$])`?(isdate|isnumeric|ymdtodate)`?[[:space:]]*[(]')
                  AS used)
    END)
END;
SET SESSION transaction_read_only = @loosetype_refusal IS NOT NULL OR @loosetype_read_only;
-- The refusal's message, as the error of a setting no server takes.
SET SESSION default_storage_engine =
  COALESCE(@loosetype_refusal, @@session.default_storage_engine);
DROP FUNCTION IF EXISTS IsDate;
DROP FUNCTION IF EXISTS IsNumeric;
DROP FUNCTION IF EXISTS ymdToDate;
SET SESSION transaction_read_only = @loosetype_read_only;
SET @loosetype_read_only = NULL, @loosetype_refusal = NULL;
