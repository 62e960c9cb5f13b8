# SPDX-License-Identifier: Apache-2.0
# The Python client tables' report: a line for each case, ok with what the
# client handed back or FAIL with the call and what was expected, then the
# count.


# report(results, same): results yields (client, what, sql, params, expected,
# got); same(got, expected) judges each. Answers the exit status.
def report(results, same):
    count = failures = 0
    for client, what, sql, params, expected, got in results:
        count += 1
        if same(got, expected):
            print("ok   %s: %s -> %r" % (client, what, got))
        else:
            failures += 1
            print("FAIL %s: %s: %s %r gave %r, expected %r" % (client, what, sql, params, got,
                                                              expected))
    print("%d of %d cases as expected" % (count - failures, count))
    return 1 if failures else 0
