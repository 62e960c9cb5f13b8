#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The functions called through ODBC, as Python programs call them with
# pyodbc and MariaDB Connector/ODBC: each case is a call as a user writes it
# and the answer pyodbc hands back, with its Python type. The driver prepares
# each statement on the server and binds each value as pyodbc's type for it:
# an int as an integer, a float as a DOUBLE, a Decimal as its text
# ('20231225.0' is no date), a bool as 1. The driver is the one that the
# odbcinst.ini in ODBCSYSINI names MariaDB; the server is the one that
# scripts/server.sh run names in LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER,
# with the functions registered. Run with Debian's python3, whose package
# pyodbc is.
import datetime
import decimal
import os
import sys

import pyodbc

from report import report

DATE_CALL = "SELECT IsDate(?), ymdToDate(?, ?, ?)"
CHRISTMAS = (1, b"2023-12-25")  # IsDate's integer, ymdToDate's bytes
REFUSED = (0, None)
D = decimal.Decimal
MIDNIGHT = datetime.datetime(2023, 12, 25)

CASES = [
    # (what, SQL, parameters, the answer)
    ("int", DATE_CALL, (20231225, 2023, 12, 25), CHRISTMAS),
    ("str", DATE_CALL, ("20231225", "2023", "12", "25"), CHRISTMAS),
    ("float: bound as DOUBLE", DATE_CALL, (20231225.0, 2023.0, 12.0, 25.0), REFUSED),
    ("Decimal: bound as its text", "SELECT ?, IsDate(?), ymdToDate(?, 1, 5)",
     (D("2023"), D("20231225"), D("2023")), ("2023", 1, b"2023-01-05")),
    ("Decimal('20231225.0'): its text, no date", "SELECT IsDate(?)", (D("20231225.0"),), (0,)),
    ("True: 1", "SELECT IsDate(?), IsNumeric(?), ymdToDate(?, ?, ?)", (True,) * 5,
     (0, 1, b"2001-01-01")),
    ("datetime.date", "SELECT IsDate(?)", (datetime.date(2023, 12, 25),), (1,)),
    ("datetime.datetime: a date and a time, which DATE(?) cures",
     "SELECT IsDate(?), IsDate(DATE(?))", (MIDNIGHT,) * 2, (0, 1)),
    ("answers: int, bytes, str, datetime.date, None",
     "SELECT IsDate('2023-01-05'), ymdToDate(23, 1, 5), CONVERT(ymdToDate(23, 1, 5) USING utf8mb4),"
     " CAST(ymdToDate(23, 1, 5) AS DATE), ymdToDate(23, 0, 5)", (),
     (1, b"2023-01-05", "2023-01-05", datetime.date(2023, 1, 5), None)),
]


def main():
    connection = pyodbc.connect("DRIVER={MariaDB};SOCKET=%s;UID=%s" % (
        os.environ["LOOSETYPE_SOCKET"], os.environ["LOOSETYPE_SQL_USER"]), autocommit=True)
    client = "pyodbc %s with Connector/ODBC %s" % (
        pyodbc.version, connection.getinfo(pyodbc.SQL_DRIVER_VER))

    def call(sql, params):
        return tuple(connection.cursor().execute(sql, *params).fetchone())
    return report((client, what, sql, params, expected, call)
                  for what, sql, params, expected in CASES)


if __name__ == "__main__":
    sys.exit(main())
