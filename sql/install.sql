-- Registers the loosetype functions. Safe to run again: each is dropped first.
-- loosetype.so must be in the server's plugin directory (SELECT @@plugin_dir).
DROP FUNCTION IF EXISTS IsDate;
DROP FUNCTION IF EXISTS IsNumeric;
DROP FUNCTION IF EXISTS ymdToDate;
CREATE FUNCTION IsDate RETURNS INTEGER SONAME 'loosetype.so';
CREATE FUNCTION IsNumeric RETURNS INTEGER SONAME 'loosetype.so';
CREATE FUNCTION ymdToDate RETURNS STRING SONAME 'loosetype.so';
