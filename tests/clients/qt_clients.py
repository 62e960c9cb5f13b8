#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The functions called from Qt's SQL module, as a PyQt5 program (or, given
# PyQt6, a PyQt6 one) calls them, through each name of Qt's MySQL plugin,
# QMYSQL and QMARIADB: QSqlQuery.prepare() runs each statement as the C
# API's prepared statement, with each value bound by its QVariant's type,
# and exec() of a text runs it as it is. A Python int is an integer, a float
# a DOUBLE (0 and NULL), a QDate a DATE, a QByteArray a text; a bytes, a
# Decimal or a datetime.date, which QVariant holds as a Python object, is
# sent as an empty text, not NULL. ymdToDate comes back as a QByteArray, and
# NULL as an empty QByteArray whose isNull() tells it apart. On MariaDB a
# text the server sends back for a `?` in the select list is not fetched.
# Qt runs without a display (offscreen); the server is the one that
# scripts/server.sh run names in LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER,
# with the functions registered.
import datetime
import decimal
import importlib
import os
import sys

from report import MYSQL, report

BINDING = sys.argv[1] if len(sys.argv) > 1 else "PyQt5"
QtCore = importlib.import_module(BINDING + ".QtCore")
QtSql = importlib.import_module(BINDING + ".QtSql")
QByteArray, QDate = QtCore.QByteArray, QtCore.QDate
QSqlDatabase, QSqlQuery = QtSql.QSqlDatabase, QtSql.QSqlQuery

DATE_CALL = "SELECT IsDate(?), ymdToDate(?, ?, ?)"
CHRISTMAS = (1, QByteArray(b"2023-12-25"))
REFUSED = (0, None)
PARTS = (20231225, 2023, 12, 25)
# IsDate of the value, whether the server sees NULL, and its length.
SEEN = "SELECT IsDate(?), ? IS NULL, LENGTH(?)"
ANSWERS = ("SELECT IsDate('2023-01-05'), ymdToDate(23, 1, 5), ymdToDate(2023, 0, 5),"
           " CONVERT(ymdToDate(23, 1, 5) USING utf8mb4), CAST(ymdToDate(23, 1, 5) AS DATE)")
ANSWERED = (1, QByteArray(b"2023-01-05"), None, "2023-01-05", QDate(2023, 1, 5))


class Failed(Exception):
    pass


# The first row of a query that ran, NULL as None.
def row(query):
    if not query.next():
        raise Failed(query.lastError().text())
    return tuple(None if query.isNull(i) else query.value(i)
                 for i in range(query.record().count()))


def prepared(database):
    def call(sql, values):
        query = QSqlQuery(database)
        if not query.prepare(sql):
            raise Failed(query.lastError().text())
        for value in values:
            query.addBindValue(value)
        if not query.exec():
            raise Failed(query.lastError().text())
        return row(query)
    return call


def text(database):
    def call(sql, _values):
        query = QSqlQuery(database)
        if not query.exec(sql):
            raise Failed(query.lastError().text())
        return row(query)
    return call


# One QSqlQuery prepared and executed with each list of values in turn, as a
# program keeps one, and prepared again at PREPARE: the rows of each execution.
PREPARE = None


def reused(database):
    def call(sql, runs):
        query = QSqlQuery(database)
        query.prepare(sql)
        rows = []
        for values in runs:
            if values is PREPARE:
                query.prepare(sql)
                continue
            for value in values:
                query.addBindValue(value)
            query.exec()
            rows.append(row(query))
        return rows
    return call


# The value of NULL itself, and what isNull() says of it.
def null(database):
    def call(sql, _values):
        query = QSqlQuery(database)
        query.exec(sql)
        query.next()
        return query.value(0), query.isNull(0)
    return call


def cases(database):
    call = prepared(database)
    floats = tuple(float(p) for p in PARTS)
    texts = tuple(str(p) for p in PARTS)
    nulls = (None,) * len(PARTS)
    cast_call = ("SELECT IsDate(CAST(? AS CHAR)),"
                 " ymdToDate(CAST(? AS CHAR), CAST(? AS CHAR), CAST(? AS CHAR))")
    echo = "SELECT IsDate(?), ? AS echo"
    return [
        # (what, SQL, values, the answer, how it is called)
        ("int", DATE_CALL, PARTS, CHRISTMAS, call),
        ("str", DATE_CALL, texts, CHRISTMAS, call),
        ("float: a DOUBLE", DATE_CALL, floats, REFUSED, call),
        ("Decimal: an empty text, not NULL", SEEN, (decimal.Decimal("20231225"),) * 3,
         (0, 0, 0), call),
        ("datetime.date: an empty text, not NULL", SEEN, (datetime.date(2023, 12, 25),) * 3,
         (0, 0, 0), call),
        ("bytes: an empty text, not NULL", SEEN, (b"20231225",) * 3, (0, 0, 0), call),
        ("QByteArray: its text", SEEN, (QByteArray(b"20231225"),) * 3, (1, 0, 8), call),
        ("QDate: a DATE", SEEN, (QDate(2023, 12, 25),) * 3, (1, 0, 10), call),
        ("None: NULL", SEEN, (None,) * 3, (0, 1, None), call),
        ("True: 1", "SELECT IsDate(?), IsNumeric(?)", (True, True), (0, 1), call),
        ("SELECT ? alone: MariaDB's answer is not fetched", "SELECT ?", (20231225,),
         ("20231225",) if MYSQL else Failed, call),
        ("a str's ? in the select list: MariaDB's answer is not fetched", echo,
         ("20231225",) * 2, (1, "20231225") if MYSQL else Failed, call),
        ("CAST(? AS CHAR) in the select list: the same", "SELECT CAST(? AS CHAR)",
         ("20231225",), ("20231225",) if MYSQL else Failed, call),
        ("a float's ? in the select list: MariaDB's comes back cut", echo,
         (20231225.0,) * 2, (0, "20231225") if MYSQL else (0, "2"), call),
        ("answers, prepared: int, QByteArray, None, str, QDate", ANSWERS, (), ANSWERED, call),
        ("answers, exec() of the text: the same", ANSWERS, (), ANSWERED, text(database)),
        ("NULL: an empty QByteArray, isNull() true", "SELECT ymdToDate(2023, 0, 5)", (),
         (QByteArray(), True), null(database)),
        ("one query, float then str: MySQL keeps the DOUBLE", DATE_CALL, [floats, texts],
         [REFUSED, REFUSED if MYSQL else CHRISTMAS], reused(database)),
        ("one query, float, prepared again, then str", DATE_CALL, [floats, PREPARE, texts],
         [REFUSED, CHRISTMAS], reused(database)),
        ("one query, float then int then str", DATE_CALL, [floats, PARTS, texts],
         [REFUSED, CHRISTMAS, CHRISTMAS], reused(database)),
        ("one query, float then None then str: None ends MySQL's DOUBLE", DATE_CALL,
         [floats, nulls, texts], [REFUSED, REFUSED, CHRISTMAS], reused(database)),
        ("one query under CAST(? AS CHAR), float then str", cast_call, [floats, texts],
         [CHRISTMAS, CHRISTMAS], reused(database)),
    ]


def main():
    application = QtCore.QCoreApplication(sys.argv)  # noqa: F841, Qt needs one alive
    every = []
    for driver in ("QMYSQL", "QMARIADB"):
        database = QSqlDatabase.addDatabase(driver, driver)
        database.setUserName(os.environ["LOOSETYPE_SQL_USER"])
        database.setConnectOptions("UNIX_SOCKET=" + os.environ["LOOSETYPE_SOCKET"])
        if not database.open():
            print(database.lastError().text())
            return 1
        client = "%s %s, Qt %s %s" % (BINDING, QtCore.PYQT_VERSION_STR, QtCore.QT_VERSION_STR,
                                      driver)
        every += [(client, what, sql, values, expected, how)
                  for what, sql, values, expected, how in cases(database)]
    return report(every)


if __name__ == "__main__":
    sys.exit(main())
