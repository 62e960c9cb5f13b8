#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The functions called from SQLAlchemy, Core and ORM, over both of Debian's
# drivers (MySQLdb and PyMySQL), which write the values into the statement's
# text. A Python value's type, not the SQL type SQLAlchemy is told, is what
# the server sees: an Integer bind of a float is still a float, and
# `type_=` on func.ymdToDate does not change its bytes; only cast() writes a
# CAST into the SQL. The ORM's columns call the functions with their own
# types: Float and Numeric columns are floating point and DECIMAL (0). The
# server is the one that scripts/server.sh run names in LOOSETYPE_SOCKET and
# LOOSETYPE_SQL_USER, with the functions registered; the ORM's table is in a
# database of the test's own.
import datetime
import decimal
import os
import sys
import warnings

import sqlalchemy as sa
from sqlalchemy import orm

from report import report

SOCKET = os.environ["LOOSETYPE_SOCKET"]
USER = os.environ["LOOSETYPE_SQL_USER"]
DATABASE = "loosetype_sqlalchemy"
D = decimal.Decimal
f = sa.func

# Core: select() of an expression, and the one row it answers.
CORE = [
    ("func.IsDate(20231225.0): a float", f.IsDate(20231225.0), (0,)),
    ("func.IsDate(bindparam(..., 20231225.0, type_=Integer)): still a float",
     f.IsDate(sa.bindparam("x", 20231225.0, type_=sa.Integer)), (0,)),
    ("func.IsDate(cast(20231225.0, Integer)): CAST(%s AS SIGNED INTEGER)",
     f.IsDate(sa.cast(20231225.0, sa.Integer)), (1,)),
    ("func.IsDate(Decimal('20231225')): written as an integer", f.IsDate(D("20231225")), (1,)),
    ("func.IsDate(Decimal('20231225.0')): a DECIMAL", f.IsDate(D("20231225.0")), (0,)),
    ("func.IsDate(datetime.date): written '2023-12-25'", f.IsDate(datetime.date(2023, 12, 25)),
     (1,)),
    ("func.ymdToDate(2023, 1, 5): bytes", f.ymdToDate(2023, 1, 5), (b"2023-01-05",)),
    ("func.ymdToDate(..., type_=String): still bytes", f.ymdToDate(2023, 1, 5, type_=sa.String),
     (b"2023-01-05",)),
    ("func.ymdToDate(..., type_=Date): still bytes", f.ymdToDate(2023, 1, 5, type_=sa.Date),
     (b"2023-01-05",)),
    ("func.ymdToDate(2023, 0, 5, type_=Date): None", f.ymdToDate(2023, 0, 5, type_=sa.Date),
     (None,)),
    ("cast(func.ymdToDate(...), String): CAST(... AS CHAR), a str",
     sa.cast(f.ymdToDate(2023, 1, 5), sa.String), ("2023-01-05",)),
    ("cast(func.ymdToDate(...), Date): datetime.date", sa.cast(f.ymdToDate(2023, 1, 5), sa.Date),
     (datetime.date(2023, 1, 5),)),
]


class Base(orm.declarative_base()):
    __abstract__ = True


class Day(Base):
    __tablename__ = "day"
    id = sa.Column(sa.Integer, primary_key=True)
    number = sa.Column(sa.Integer)
    double = sa.Column(sa.Float)
    decimal = sa.Column(sa.Numeric(10, 1))
    text = sa.Column(sa.String(20))
    # Mapped as the ORM's users write a computed attribute.
    text_is_date = orm.column_property(f.IsDate(text))
    new_year = orm.column_property(f.ymdToDate(number, 1, 1))


ROW = {"number": 20231225, "double": 20231225.0, "decimal": D("20231225"), "text": "2023-12-25"}

# ORM: a query in a Session over the table holding ROW.
ORM = [
    ("select(func.IsDate(Day.number)): an Integer column",
     lambda: sa.select(f.IsDate(Day.number)), (1,)),
    ("select(func.IsDate(Day.double)): a Float column, DOUBLE",
     lambda: sa.select(f.IsDate(Day.double)), (0,)),
    ("select(func.IsDate(Day.decimal)): a Numeric column, DECIMAL, holding a whole number",
     lambda: sa.select(f.IsDate(Day.decimal)), (0,)),
    ("select(func.IsDate(Day.text)): a String column", lambda: sa.select(f.IsDate(Day.text)),
     (1,)),
    ("select(Day.id).where(func.IsDate(Day.text) == 1)",
     lambda: sa.select(Day.id).where(f.IsDate(Day.text) == 1), (1,)),
    ("select(count()).where(func.IsDate(Day.double) == 1): no row",
     lambda: sa.select(sa.func.count()).where(f.IsDate(Day.double) == 1).select_from(Day), (0,)),
    ("column_property(func.IsDate(text)), column_property(func.ymdToDate(number, 1, 1)): "
     "an int and bytes (ymdToDate of a year 20231225: None)",
     lambda: sa.select(Day.text_is_date, Day.new_year), (1, None)),
]


def main():
    cases = []
    for driver in ("mysqldb", "pymysql"):
        url = "mysql+%s://%s@localhost/%%s?unix_socket=%s" % (driver, USER, SOCKET)
        engine = sa.create_engine(url % "", future=True)
        connection = engine.connect()
        connection.exec_driver_sql("CREATE DATABASE IF NOT EXISTS " + DATABASE)
        client = "SQLAlchemy %s with %s %s" % (sa.__version__, engine.dialect.dbapi.__name__,
                                               engine.dialect.dbapi.__version__)

        def core(expression, _params, connection=connection):
            return tuple(connection.execute(sa.select(expression)).one())
        cases += [(client + " (Core)", what, expression, (), expected, core)
                  for what, expression, expected in CORE]

        tables = sa.create_engine(url % DATABASE, future=True)
        Base.metadata.drop_all(tables)
        Base.metadata.create_all(tables)
        session = orm.Session(tables, future=True)
        session.add(Day(**ROW))
        session.commit()

        def query(statement, _params, session=session):
            return tuple(session.execute(statement()).one())
        cases += [(client + " (ORM)", what, statement, (), expected, query)
                  for what, statement, expected in ORM]
    with warnings.catch_warnings():  # MySQLdb warns of the database that exists already
        warnings.simplefilter("ignore")
        return report(cases)


if __name__ == "__main__":
    sys.exit(main())
