-- Removes the loosetype functions. Safe to run when they are not there.
DROP FUNCTION IF EXISTS IsDate;
DROP FUNCTION IF EXISTS IsNumeric;
DROP FUNCTION IF EXISTS ymdToDate;
