#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The functions called as Python programs call them: MySQLdb and PyMySQL, as
# SQLAlchemy expressions, and from pandas. Each case is a call as a user
# writes it and the answer the client hands back, with its Python type: the
# numbers that reach the server as floating point or DECIMAL (0 and NULL),
# the bindings and casts that make them integers or texts, and what each
# kind of answer comes back as. The server is the one that scripts/server.sh
# run names in LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER, with the functions
# registered. Run with Debian's python3, whose packages these are.
import datetime
import decimal
import os
import sys
import warnings

import MySQLdb
import pandas
import pymysql
import sqlalchemy as sa

from report import report

SOCKET = os.environ["LOOSETYPE_SOCKET"]
USER = os.environ["LOOSETYPE_SQL_USER"]

DATE_CALL = "SELECT IsDate(%s), ymdToDate(%s, %s, %s)"
CAST_CALL = ("SELECT IsDate(CAST(%s AS SIGNED)),"
             " ymdToDate(CAST(%s AS SIGNED), CAST(%s AS SIGNED), CAST(%s AS SIGNED))")
CHRISTMAS = (1, b"2023-12-25")  # IsDate's integer, ymdToDate's bytes
REFUSED = (0, None)             # the neutral answers to floating point and DECIMAL

# How the parameters are bound, and what the two drivers, which both write
# the values into the statement's text, make the server see.
BINDINGS = [
    ("int", DATE_CALL, (20231225, 2023, 12, 25), CHRISTMAS),
    ("str", DATE_CALL, ("20231225", "2023", "12", "25"), CHRISTMAS),
    ("float: sent as 20231225.0e0, a DOUBLE", DATE_CALL, (20231225.0, 2023.0, 12.0, 25.0),
     REFUSED),
    ("Decimal: sent as 2023.0, a DECIMAL", DATE_CALL,
     (decimal.Decimal("20231225.0"), decimal.Decimal("2023.0"), 12, 25), REFUSED),
    ("float under CAST(%s AS SIGNED)", CAST_CALL, (20231225.0, 2023.0, 12.0, 25.0), CHRISTMAS),
    ("Decimal under CAST(%s AS SIGNED)", CAST_CALL,
     (decimal.Decimal("20231225.0"), decimal.Decimal("2023.0"), 12, 25), CHRISTMAS),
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
    connection = module.connect(unix_socket=SOCKET, user=USER)

    def call(sql, params):
        cursor = connection.cursor()
        cursor.execute(sql, params or None)
        return cursor.fetchone()
    return call


# pandas: an integer column with a missing value becomes float64, a nullable
# Int64 column holds pandas.NA; the drivers send neither as an integer.
FRAME = pandas.DataFrame({"year": [2023, None],
                          "nullable": pandas.array([2023, None], dtype="Int64")})
FIRST_ROW = next(FRAME.itertuples(index=False))


def pandas_cases(call, connection):
    year_call = "SELECT ymdToDate(%s, 1, 5)"
    missing = FRAME.nullable.astype(object).where(FRAME.nullable.notna(), None)
    read = ("SELECT ymdToDate(2023, 1, 5) AS day UNION ALL SELECT ymdToDate(2023, 12, 25)")
    return [
        ("a float64 column's row (itertuples): a float, DOUBLE", year_call,
         (FIRST_ROW.year,), (None,), call),
        ("a float64 column's value (frame.year[0]): numpy.float64, sent as the text '2023.0'",
         year_call, (FRAME.year[0],), (None,), call),
        ("a float64 value under CAST(%s AS SIGNED)", "SELECT ymdToDate(CAST(%s AS SIGNED), 1, 5)",
         (FRAME.year[0],), (b"2023-01-05",), call),
        ("an Int64 column's value: numpy.int64, sent as the text '2023'", year_call,
         (FRAME.nullable[0],), (b"2023-01-05",), call),
        ("an Int64 column's <NA>: sent as the text '<NA>'", year_call,
         (FRAME.nullable[1],), (b"<NA>-01-05",), call),
        ("an Int64 column's <NA> made None first: NULL", year_call,
         (missing[1],), (None,), call),
        ("read_sql(parse_dates=['day']) of ymdToDate's bytes: NaT, valid dates too", read, (),
         (pandas.NaT, pandas.NaT), frame_call(connection)),
        ("read_sql(parse_dates=['day']) of CAST(... AS DATE): Timestamp",
         "SELECT CAST(ymdToDate(2023, 1, 5) AS DATE) AS day"
         " UNION ALL SELECT CAST(ymdToDate(2023, 12, 25) AS DATE)", (),
         (pandas.Timestamp("2023-01-05"), pandas.Timestamp("2023-12-25")), frame_call(connection)),
    ]


# The column `day` of pandas.read_sql, read as dates.
def frame_call(connection):
    def call(sql, params):
        with warnings.catch_warnings():  # pandas warns of a connection that is no SQLAlchemy one
            warnings.simplefilter("ignore", UserWarning)
            frame = pandas.read_sql(sql, connection, params=params or None, parse_dates=["day"])
        return tuple(frame.day)
    return call


def sqlalchemy_cases():
    engine = sa.create_engine("mysql+mysqldb://" + USER + "@localhost/?unix_socket=" + SOCKET)
    connection = engine.connect()

    def call(expression, _params):
        return tuple(connection.execute(sa.select(expression)).one())
    f = sa.func
    return [
        ("func.IsDate(20231225.0): a float", f.IsDate(20231225.0), (), (0,), call),
        ("func.IsDate(cast(20231225.0, Integer)): CAST(%s AS SIGNED INTEGER)",
         f.IsDate(sa.cast(20231225.0, sa.Integer)), (), (1,), call),
        ("func.ymdToDate(2023, 1, 5): bytes", f.ymdToDate(2023, 1, 5), (), (b"2023-01-05",), call),
        ("cast(func.ymdToDate(2023, 1, 5), Date): datetime.date",
         sa.cast(f.ymdToDate(2023, 1, 5), sa.Date), (), (datetime.date(2023, 1, 5),), call),
    ]


# Equal values of the same types, NaT as NaT.
def same(got, expected):
    if got is None or expected is None or expected is pandas.NaT:
        return got is expected
    if isinstance(expected, tuple):
        return (isinstance(got, tuple) and len(got) == len(expected)
                and all(same(g, e) for g, e in zip(got, expected)))
    return type(got) is type(expected) and got == expected


def main():
    cases = []
    for module in (MySQLdb, pymysql):
        call = driver_call(module)
        for name, sql, params, expected in BINDINGS + ANSWERS:
            cases.append((module.__name__ + " " + module.__version__, name, sql, params, expected,
                          call))
    mysqldb = MySQLdb.connect(unix_socket=SOCKET, user=USER)
    for name, sql, params, expected, call in pandas_cases(driver_call(MySQLdb), mysqldb):
        cases.append(("pandas " + pandas.__version__ + " with MySQLdb", name, sql, params,
                      expected, call))
    for name, expression, params, expected, call in sqlalchemy_cases():
        cases.append(("SQLAlchemy " + sa.__version__ + " with MySQLdb", name, expression, params,
                      expected, call))

    return report(((client, name, sql, params, expected, call(sql, params))
                   for client, name, sql, params, expected, call in cases), same)


if __name__ == "__main__":
    sys.exit(main())
