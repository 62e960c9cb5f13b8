#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The functions called as Python programs call them through MySQLdb, PyMySQL
# and aiomysql (asyncio's, over PyMySQL's writing of values), which all write
# the values into the statement's text: each case
# is a call as a user writes it and the answer the driver hands back, with
# its Python type. A float is written as floating point and a Decimal with a
# fraction as a DECIMAL (0 and NULL); a whole Decimal is written as an
# integer. The server is the one that scripts/server.sh run names in
# LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER, with the functions registered.
# Run with Debian's python3, whose packages these are; SQLAlchemy, pandas,
# Django and Qt, which call the functions through these drivers or beside
# them, have tables of their own.
import asyncio
import atexit
import datetime
import decimal
import os
import sys

import aiomysql
import MySQLdb
import pymysql

from report import report

DATE_CALL = "SELECT IsDate(%s), ymdToDate(%s, %s, %s)"
CAST_CALL = ("SELECT IsDate(CAST(%s AS SIGNED)),"
             " ymdToDate(CAST(%s AS SIGNED), CAST(%s AS SIGNED), CAST(%s AS SIGNED))")
CHRISTMAS = (1, b"2023-12-25")  # IsDate's integer, ymdToDate's bytes
REFUSED = (0, None)             # the neutral answers to floating point and DECIMAL
# A name is the driver's exception that the call raises.
D = decimal.Decimal

# How the parameters are bound, and what the drivers make the server see.
BINDINGS = [
    ("int", DATE_CALL, (20231225, 2023, 12, 25), CHRISTMAS),
    ("str", DATE_CALL, ("20231225", "2023", "12", "25"), CHRISTMAS),
    ("float: written 20231225.0e0, a DOUBLE", DATE_CALL, (20231225.0, 2023.0, 12.0, 25.0),
     REFUSED),
    ("Decimal with a fraction: written 2023.0, a DECIMAL", DATE_CALL,
     (D("20231225.0"), D("2023.0"), 12, 25), REFUSED),
    ("a whole Decimal: written 2023, an integer", DATE_CALL,
     (D("20231225"), D("2023"), D("12"), D("25")), CHRISTMAS),
    ("float under CAST(%s AS SIGNED)", CAST_CALL, (20231225.0, 2023.0, 12.0, 25.0), CHRISTMAS),
    ("Decimal under CAST(%s AS SIGNED)", CAST_CALL, (D("20231225.0"), D("2023.0"), 12, 25),
     CHRISTMAS),
    ("float('nan'): refused by the driver", "SELECT IsNumeric(%s)", (float("nan"),),
     "ProgrammingError"),
    ("datetime.date: written '2023-12-25'", "SELECT IsDate(%s)", (datetime.date(2023, 12, 25),),
     (1,)),
]

# What comes back for each kind of answer.
ANSWERS = [
    ("IsDate, IsNumeric: int", "SELECT IsDate('2023-01-05'), IsNumeric('x')", (), (1, 0)),
    ("ymdToDate: bytes", "SELECT ymdToDate(23, 1, 5)", (), (b"2023-01-05",)),
    ("CONVERT(... USING utf8mb4): str", "SELECT CONVERT(ymdToDate(23, 1, 5) USING utf8mb4)", (),
     ("2023-01-05",)),
    ("CAST(... AS DATE): datetime.date", "SELECT CAST(ymdToDate(23, 1, 5) AS DATE)", (),
     (datetime.date(2023, 1, 5),)),
]


def driver_call(module):
    connection = module.connect(unix_socket=os.environ["LOOSETYPE_SOCKET"],
                                user=os.environ["LOOSETYPE_SQL_USER"])

    def call(sql, params):
        cursor = connection.cursor()
        cursor.execute(sql, params or None)
        return cursor.fetchone()
    return call


# The same through one aiomysql connection, each call run to its end.
def asyncio_call(module):
    loop = asyncio.new_event_loop()
    connection = loop.run_until_complete(module.connect(
        unix_socket=os.environ["LOOSETYPE_SOCKET"], user=os.environ["LOOSETYPE_SQL_USER"]))
    # Closed while its loop is open: closed as the program ends, it cannot be.
    atexit.register(connection.close)

    async def fetch(sql, params):
        async with connection.cursor() as cursor:
            await cursor.execute(sql, params or None)
            return await cursor.fetchone()
    return lambda sql, params: loop.run_until_complete(fetch(sql, params))


def main():
    cases = []
    for module, driver_call_of in ((MySQLdb, driver_call), (pymysql, driver_call),
                                   (aiomysql, asyncio_call)):
        call = driver_call_of(module)
        cases += [(module.__name__ + " " + module.__version__, what, sql, params,
                   getattr(module, expected) if isinstance(expected, str) else expected, call)
                  for what, sql, params, expected in BINDINGS + ANSWERS]
    return report(cases)


if __name__ == "__main__":
    sys.exit(main())
