-- SPDX-License-Identifier: Apache-2.0
-- Removes the loosetype functions from MariaDB (10.3 and later).
--
-- Run it only where nothing calls the functions. A registration dropped while
-- other sessions call the function gives them errors, and, once the
-- functions are registered again, wrong answers: the server may hand a call
-- in flight another function of the set. So the script refuses, and drops
-- nothing, while another session runs a statement that names one of the
-- functions (it sees them in the process list).
--
-- It refuses too while a table column (a generated column or a DEFAULT), a
-- view, a trigger, a stored routine or an event of any database uses one of
-- the functions: once they are gone, such a table can no longer be opened,
-- shown or dumped, and such a view fails. The error names the objects. To
-- drop the functions all the same, once that is decided:
--   SET @loosetype_uninstall_anyway = 1; SOURCE uninstall.sql
-- The check sees only what the account may see, so it also refuses an
-- account that does not hold, globally, SELECT, SHOW VIEW, TRIGGER, EVENT and
-- PROCESS.
--
-- The checks and the drops are one compound statement, so a client that goes
-- on past errors (--force) still drops nothing once a check fails. Each DROP
-- FUNCTION is issued only while mysql.func lists the name: a plain DROP
-- FUNCTION of a name that no loadable function holds would drop a stored
-- function of that name in the current database. Safe to run again.
DELIMITER //
BEGIN NOT ATOMIC
  -- A call of one of the functions by its bare name, in any letter case: not
  -- a stored function's `db`.`IsDate`(...), nor a longer name that ends alike.
  DECLARE calls TEXT DEFAULT
    '(?i)(^|[^.`[:alnum:]_$])`?(isdate|isnumeric|ymdtodate)`?[[:space:]]*[(]';
  DECLARE account TEXT DEFAULT CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''',
                                      SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''');
  DECLARE users TEXT;
  DECLARE message TEXT;

  -- With none of the names registered there is nothing to do, nor to check.
  IF EXISTS (SELECT 1 FROM mysql.func WHERE name IN ('IsDate', 'IsNumeric', 'ymdToDate')) THEN
    IF COALESCE(@loosetype_uninstall_anyway, 0) <> 1 THEN
      IF (SELECT COUNT(DISTINCT PRIVILEGE_TYPE) FROM information_schema.USER_PRIVILEGES
          WHERE GRANTEE = account
            AND PRIVILEGE_TYPE IN ('SELECT', 'SHOW VIEW', 'TRIGGER', 'EVENT', 'PROCESS')) < 5 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT =
          'loosetype: not uninstalled: the account cannot see every object that may use the functions (it needs SELECT, SHOW VIEW, TRIGGER, EVENT and PROCESS on *.*)';
      END IF;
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
      WHERE body REGEXP calls;
      IF users IS NOT NULL THEN
        SET message = CONCAT('loosetype: not uninstalled: the functions are used by ', users);
        IF CHAR_LENGTH(message) > 400 THEN
          SET message = CONCAT(LEFT(message, 397), '...');
        END IF;
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = message;
      END IF;
    END IF;

    SELECT GROUP_CONCAT(ID ORDER BY ID) INTO users FROM information_schema.PROCESSLIST
    WHERE ID <> CONNECTION_ID() AND INFO REGEXP calls;
    IF users IS NOT NULL THEN
      SET message = LEFT(CONCAT('loosetype: not uninstalled: sessions ', users,
                                ' are running statements that call the functions'), 400);
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = message;
    END IF;

    IF EXISTS (SELECT 1 FROM mysql.func WHERE name = 'IsDate') THEN
      EXECUTE IMMEDIATE 'DROP FUNCTION IsDate';
    END IF;
    IF EXISTS (SELECT 1 FROM mysql.func WHERE name = 'IsNumeric') THEN
      EXECUTE IMMEDIATE 'DROP FUNCTION IsNumeric';
    END IF;
    IF EXISTS (SELECT 1 FROM mysql.func WHERE name = 'ymdToDate') THEN
      EXECUTE IMMEDIATE 'DROP FUNCTION ymdToDate';
    END IF;
  END IF;
END//
DELIMITER ;
