#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The functions called from Django's ORM, as Func expressions over a model's
# columns and over Value()s, through Django's MySQL backend on MySQLdb. A
# Value's output_field converts it before the driver writes it:
# IntegerField truncates a fraction (20231225.5 is 20231225, another day,
# with no error), CharField makes a float its text ('20231225.0', no date).
# output_field does not convert what comes back: ymdToDate's bytes stay
# bytes; Cast() writes a CAST into the SQL. Settings are the test's own,
# configured here; the model's table is made in a database of the test's
# own. The server is the one that scripts/server.sh run names in
# LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER, with the functions registered.
import datetime
import decimal
import os
import sys

import django
import MySQLdb
from django.conf import settings

from report import report

DATABASE = "loosetype_django"
settings.configure(
    DATABASES={"default": {"ENGINE": "django.db.backends.mysql", "NAME": DATABASE,
                           "USER": os.environ["LOOSETYPE_SQL_USER"],
                           "HOST": os.environ["LOOSETYPE_SOCKET"]}},
    INSTALLED_APPS=[], USE_TZ=False)
django.setup()

# pylint: disable=wrong-import-position
from django.db import connection, models  # noqa: E402
from django.db.models import F, Func, Value  # noqa: E402
from django.db.models.functions import Cast  # noqa: E402

D = decimal.Decimal


class Day(models.Model):
    number = models.IntegerField()
    double = models.FloatField()
    decimal = models.DecimalField(max_digits=10, decimal_places=1)
    text = models.CharField(max_length=20)
    day = models.DateField()

    class Meta:
        app_label = "loosetype"


ROW = {"number": 20231225, "double": 20231225.0, "decimal": D("20231225"), "text": "2023-12-25",
       "day": datetime.date(2023, 12, 25)}


def is_date(value):
    return Func(value, function="IsDate", output_field=models.IntegerField())


def ymd_to_date(year, month, day, output_field=models.CharField()):
    return Func(year, month, day, function="ymdToDate", output_field=output_field)


CASES = [
    # (what, the expression annotated on the row, the value it answers)
    ("IsDate(F('number')): an IntegerField", is_date(F("number")), 1),
    ("IsDate(F('double')): a FloatField, DOUBLE", is_date(F("double")), 0),
    ("IsDate(F('decimal')): a DecimalField, DECIMAL, holding a whole number",
     is_date(F("decimal")), 0),
    ("IsDate(F('text')): a CharField", is_date(F("text")), 1),
    ("IsDate(F('day')): a DateField", is_date(F("day")), 1),
    ("IsDate(Value(20231225))", is_date(Value(20231225)), 1),
    ("IsDate(Value(20231225.0)): a float", is_date(Value(20231225.0)), 0),
    ("IsDate(Value(Decimal('20231225'))): written as an integer",
     is_date(Value(D("20231225"))), 1),
    ("IsDate(Value(20231225.5, output_field=IntegerField())): truncated to 20231225, a date",
     is_date(Value(20231225.5, output_field=models.IntegerField())), 1),
    ("ymdToDate(2023, Value(12.5, output_field=IntegerField()), 25): month 12, no error",
     ymd_to_date(Value(2023), Value(12.5, output_field=models.IntegerField()), Value(25)),
     b"2023-12-25"),
    ("IsDate(Value(20231225.0, output_field=CharField())): the text '20231225.0'",
     is_date(Value(20231225.0, output_field=models.CharField())), 0),
    ("IsDate(Cast(Value(20231225.5), IntegerField())): CAST rounds, 20231226",
     is_date(Cast(Value(20231225.5), models.IntegerField())), 1),
    ("IsDate(Value(datetime.date(2023, 12, 25))): written '2023-12-25'",
     is_date(Value(datetime.date(2023, 12, 25))), 1),
    ("IsDate(Value(True)): written 1", is_date(Value(True)), 0),
    ("ymdToDate(..., output_field=CharField()): bytes",
     ymd_to_date(Value(2023), Value(1), Value(5)), b"2023-01-05"),
    ("ymdToDate(..., output_field=DateField()): still bytes",
     ymd_to_date(Value(2023), Value(1), Value(5), models.DateField()), b"2023-01-05"),
    ("ymdToDate(2023, 0, 5): None", ymd_to_date(Value(2023), Value(0), Value(5)), None),
    ("Cast(ymdToDate(...), CharField()): a str",
     Cast(ymd_to_date(Value(2023), Value(1), Value(5)), models.CharField()), "2023-01-05"),
    ("Cast(ymdToDate(...), DateField()): datetime.date",
     Cast(ymd_to_date(Value(2023), Value(1), Value(5)), models.DateField()),
     datetime.date(2023, 1, 5)),
]


def main():
    MySQLdb.connect(unix_socket=os.environ["LOOSETYPE_SOCKET"],
                    user=os.environ["LOOSETYPE_SQL_USER"]).cursor().execute(
                        "CREATE DATABASE IF NOT EXISTS " + DATABASE)
    with connection.schema_editor() as editor:
        editor.create_model(Day)
    Day.objects.create(**ROW)

    def annotated(expression, _params):
        return Day.objects.annotate(answer=expression).values_list("answer", flat=True).get()
    client = "Django %s with MySQLdb %s" % (django.__version__, MySQLdb.__version__)
    cases = [(client, what, expression, (), expected, annotated)
             for what, expression, expected in CASES]
    cases.append((client, "filter(): the rows whose text IsDate",
                  "Day.objects.alias(d=IsDate(F('text'))).filter(d=1).count()", (), 1,
                  lambda _sql, _params: Day.objects.alias(d=is_date(F("text"))).filter(d=1)
                  .count()))
    return report(cases)


if __name__ == "__main__":
    sys.exit(main())
