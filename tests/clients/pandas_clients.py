#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The functions called from pandas, with its values as parameters, through
# read_sql (over a MySQLdb connection and over a SQLAlchemy engine) and of
# tables that to_sql writes. pandas holds an integer column with a missing
# value as float64 (NaN for the gap), a nullable Int64 column with pandas.NA;
# the drivers write numpy's scalars as their text ('2023.0', 'nan', 'True',
# '<NA>'), and to_sql makes a float64 column a DOUBLE. The server is the one
# that scripts/server.sh run names in LOOSETYPE_SOCKET and
# LOOSETYPE_SQL_USER, with the functions registered; to_sql's tables are in a
# database of the test's own.
import os
import sys
import warnings

import MySQLdb
import numpy
import pandas
import sqlalchemy as sa

from report import report

SOCKET = os.environ["LOOSETYPE_SOCKET"]
USER = os.environ["LOOSETYPE_SQL_USER"]
DATABASE = "loosetype_pandas"

FRAME = pandas.DataFrame({"year": [2023, None],
                          "nullable": pandas.array([2023, None], dtype="Int64"),
                          "flag": [True, False]})
FIRST_ROW = next(FRAME.itertuples(index=False))
YEAR_CALL = "SELECT ymdToDate(%s, 1, 5)"


# A column with its missing values made None, which the drivers write as NULL.
def missing(column):
    return column.astype(object).where(column.notna(), None)


# The first row a driver's cursor answers.
def driver_call(connection):
    def call(sql, params):
        cursor = connection.cursor()
        cursor.execute(sql, params or None)
        return cursor.fetchone()
    return call


# The columns of read_sql's first row, and their dtypes; with `day`, that
# column of every row read as dates.
def frame_call(connection, **options):
    def call(sql, params):
        with warnings.catch_warnings():  # pandas warns of a connection that is no SQLAlchemy one
            warnings.simplefilter("ignore", UserWarning)
            frame = pandas.read_sql(sql, connection, params=params or None, **options)
        if "parse_dates" in options:
            return tuple(frame.day)
        return tuple(frame[c][0] for c in frame.columns), tuple(str(t) for t in frame.dtypes)
    return call


# What IsDate answers of each row of a column that to_sql wrote, and the
# column's SQL type.
def to_sql_call(engine):
    def call(column, _params):
        pandas.DataFrame({"day": column}).to_sql("days", engine, if_exists="replace", index=False)
        with engine.connect() as connection:
            kind = connection.exec_driver_sql(
                "SELECT DATA_TYPE FROM information_schema.COLUMNS"
                " WHERE TABLE_SCHEMA = %s AND TABLE_NAME = 'days'", (DATABASE,)).scalar()
            answers = connection.exec_driver_sql("SELECT IsDate(day) FROM days").scalars().all()
        return kind, answers
    return call


def main():
    connection = MySQLdb.connect(unix_socket=SOCKET, user=USER)
    connection.cursor().execute("CREATE DATABASE IF NOT EXISTS " + DATABASE)
    # pandas 1.5 reads through SQLAlchemy 1.4's API, whose 2.0 warnings go unsaid.
    warnings.simplefilter("ignore", sa.exc.SADeprecationWarning)
    engine = sa.create_engine("mysql+mysqldb://%s@localhost/%s?unix_socket=%s"
                              % (USER, DATABASE, SOCKET))
    call = driver_call(connection)
    read = frame_call(connection)
    read_engine = frame_call(engine)
    dates = frame_call(connection, parse_dates=["day"])
    write = to_sql_call(engine)
    two_days = "SELECT %s AS day UNION ALL SELECT %s"
    cases = [
        # (what, SQL, parameters, the answer, how it is called)
        ("a float64 column's row (itertuples): a float, DOUBLE", YEAR_CALL, (FIRST_ROW.year,),
         (None,), call),
        ("a float64 column's value (frame.year[0]): numpy.float64, written as the text '2023.0'",
         YEAR_CALL, (FRAME.year[0],), (None,), call),
        ("a float64 value under CAST(%s AS SIGNED)", "SELECT ymdToDate(CAST(%s AS SIGNED), 1, 5)",
         (FRAME.year[0],), (b"2023-01-05",), call),
        ("a float64 column's NaN (frame.year[1]): written as the text 'nan'",
         "SELECT IsNumeric(%s), ymdToDate(%s, 1, 5)", (FRAME.year[1],) * 2, (1, b"nan-01-05"),
         call),
        ("a float64 column's NaN made None first: NULL",
         "SELECT IsNumeric(%s), ymdToDate(%s, 1, 5)",
         (missing(FRAME.year)[1],) * 2, (0, None), call),
        ("numpy.nan itself, a float: refused by the driver", "SELECT IsNumeric(%s)",
         (numpy.nan,), MySQLdb.ProgrammingError, call),
        ("an Int64 column's value: numpy.int64, written as the text '2023'", YEAR_CALL,
         (FRAME.nullable[0],), (b"2023-01-05",), call),
        ("an Int64 column's <NA>: written as the text '<NA>'", YEAR_CALL,
         (FRAME.nullable[1],), (b"<NA>-01-05",), call),
        ("an Int64 column's <NA> made None first: NULL", YEAR_CALL,
         (missing(FRAME.nullable)[1],), (None,), call),
        ("a bool column's value: numpy.bool_, written as the text 'True'",
         "SELECT IsNumeric(%s), %s", (FRAME.flag[0],) * 2, (0, "True"), call),
        ("read_sql(params=) through a SQLAlchemy engine: an int, a float64 value",
         "SELECT IsDate(%s) AS a, IsDate(%s) AS b", (20231225, pandas.Series([20231225.0])[0]),
         ((numpy.int64(1), numpy.int64(0)), ("int64", "int64")), read_engine),
        ("read_sql: IsDate an int64 column, ymdToDate an object column of bytes and None",
         "SELECT IsDate(20231225) AS a, ymdToDate(2023, 1, 5) AS b, ymdToDate(2023, 0, 5) AS c",
         (), ((numpy.int64(1), b"2023-01-05", None), ("int64", "object", "object")), read),
        ("read_sql: CONVERT(... USING utf8mb4), a str",
         "SELECT CONVERT(ymdToDate(2023, 1, 5) USING utf8mb4) AS a", (),
         (("2023-01-05",), ("object",)), read),
        ("read_sql(parse_dates=['day']) of ymdToDate's bytes: NaT, valid dates too",
         two_days % ("ymdToDate(2023, 1, 5)", "ymdToDate(2023, 12, 25)"), (),
         (pandas.NaT, pandas.NaT), dates),
        ("read_sql(parse_dates=['day']) of CAST(... AS DATE): Timestamp",
         two_days % ("CAST(ymdToDate(2023, 1, 5) AS DATE)",
                     "CAST(ymdToDate(2023, 12, 25) AS DATE)"),
         (), (pandas.Timestamp("2023-01-05"), pandas.Timestamp("2023-12-25")), dates),
        ("to_sql of an integer column with a gap (float64): a DOUBLE, IsDate 0 on every row",
         [20231225, None, 20240229], (), ("double", [0, 0, 0]), write),
        ("to_sql of an Int64 column with a gap: a BIGINT, IsDate 1 but on the NULL",
         pandas.array([20231225, None, 20240229], dtype="Int64"), (), ("bigint", [1, 0, 1]),
         write),
    ]
    client = "pandas %s (numpy %s) with MySQLdb %s" % (pandas.__version__, numpy.__version__,
                                                       MySQLdb.__version__)
    return report((client, what, sql, params, expected, how)
                  for what, sql, params, expected, how in cases)


if __name__ == "__main__":
    sys.exit(main())
