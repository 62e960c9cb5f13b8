# SPDX-License-Identifier: Apache-2.0
# The Python client tables' report: a line for each case, ok with what the
# client handed back or FAIL with the call and what was expected, then the
# count. A case runs through run(call, sql, params), which answers what call
# raised in place of an answer; same() judges each answer.
import os

# Where two servers answer a case apart, the table holds each to its own.
MYSQL = os.environ["LOOSETYPE_SERVER_KIND"].startswith("mysql")


# Answers call(sql, params), or the exception it raised.
def run(call, sql, params):
    try:
        return call(sql, params)
    except Exception as error:  # pylint: disable=broad-except
        return error


# Equal values of the same types; an exception class expects an exception of
# it; None and pandas' NaT (the class's own instance, NaT != NaT) by identity.
def same(got, expected):
    if isinstance(expected, type) and issubclass(expected, Exception):
        return isinstance(got, expected)
    if got is None or expected is None or type(expected).__name__ == "NaTType":
        return got is expected
    if isinstance(expected, (tuple, list)):
        return (type(got) is type(expected) and len(got) == len(expected)
                and all(same(g, e) for g, e in zip(got, expected)))
    return type(got) is type(expected) and got == expected


# report(cases): cases yields (client, what, sql, params, expected, call).
# Answers the exit status.
def report(cases):
    count = failures = 0
    for client, what, sql, params, expected, call in cases:
        count += 1
        got = run(call, sql, params)
        if same(got, expected):
            print("ok   %s: %s -> %r" % (client, what, got))
        else:
            failures += 1
            print("FAIL %s: %s: %s %r gave %r, expected %r" % (client, what, sql, params, got,
                                                              expected))
    print("%d of %d cases as expected" % (count - failures, count))
    return 1 if failures else 0
