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
CREATE FUNCTION IF NOT EXISTS IsDate RETURNS INTEGER SONAME 'loosetype.so';
CREATE FUNCTION IF NOT EXISTS IsNumeric RETURNS INTEGER SONAME 'loosetype.so';
CREATE FUNCTION IF NOT EXISTS ymdToDate RETURNS STRING SONAME 'loosetype.so';
-- A name that was registered from another library, with another return type,
-- as an aggregate or in another letter case (the same function to the
-- server, which compares function names so; mysql.func in binary) is left as
-- it is, and the script ends in an error that names it: the error of a
-- setting no server takes. Both servers store RETURNS INTEGER as 2 and
-- RETURNS STRING as 0.
SET SESSION default_storage_engine = COALESCE(
  (SELECT CONCAT('loosetype: other registration kept: ', GROUP_CONCAT(name ORDER BY name))
   FROM mysql.func
   WHERE LOWER(name) IN ('isdate', 'isnumeric', 'ymdtodate')
     AND NOT (dl = 'loosetype.so' AND type = 'function'
              AND ret <=> CASE name
                              WHEN 'IsDate' THEN 2
                              WHEN 'IsNumeric' THEN 2
                              WHEN 'ymdToDate' THEN 0 END)),
  @@session.default_storage_engine);
