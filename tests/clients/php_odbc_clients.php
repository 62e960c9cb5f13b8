<?php
// SPDX-License-Identifier: Apache-2.0
// The functions called through ODBC as PHP programs call them, with PDO_ODBC
// and the odbc extension's odbc_execute over MariaDB Connector/ODBC: each case
// is a call as a user writes it and the answer PHP hands back, with its type.
// Both bind every value as its text (a float 20231225.0 as '20231225', a
// fraction as its digits even under PDO::PARAM_INT) and hand back every value
// as a string, so a statement executed again gets texts each time. The driver
// is the one that the odbcinst.ini in ODBCSYSINI names MariaDB; the server is
// the one that scripts/server.sh run names in LOOSETYPE_SOCKET and
// LOOSETYPE_SQL_USER, with the functions registered; Debian's package of the
// driver names its version in LOOSETYPE_ODBC_DRIVER.
$dsn = 'DRIVER={MariaDB};SOCKET=' . getenv('LOOSETYPE_SOCKET') . ';UID='
    . getenv('LOOSETYPE_SQL_USER');

const DATE_CALL = 'SELECT IsDate(?), ymdToDate(?, ?, ?)';
const CHRISTMAS = 'string 1, string 2023-12-25';
const ANSWERS = 'SELECT IsDate(20231225), ymdToDate(2023, 12, 25),'
    . ' CAST(ymdToDate(2023, 1, 5) AS DATE), ymdToDate(2023, 0, 5)';

// A row's values as their types and contents.
function describe(array $row): string {
    return implode(', ', array_map(
        fn($v) => $v === null ? 'NULL' : gettype($v) . ' ' . $v, $row));
}

$pdo = new PDO("odbc:$dsn", null, null, [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
// One statement executed with each list of values in turn, each bound as
// TYPE (PDO's PARAM_STR when null), its rows joined by |.
$pdo_again = function (string $sql, ?int $type, array ...$executions) use ($pdo) {
    $statement = $pdo->prepare($sql);
    $rows = [];
    foreach ($executions as $values) {
        foreach ($values as $place => $value) {
            $type === null ? $statement->bindValue($place + 1, $value)
                           : $statement->bindValue($place + 1, $value, $type);
        }
        $statement->execute();
        $rows[] = describe($statement->fetch(PDO::FETCH_NUM));
        $statement->closeCursor();
    }
    return implode(' | ', $rows);
};
$odbc = odbc_connect($dsn, '', '');
$odbc_again = function (string $sql, array ...$executions) use ($odbc) {
    $statement = odbc_prepare($odbc, $sql);
    $rows = [];
    foreach ($executions as $values) {
        odbc_execute($statement, $values);
        $row = [];
        odbc_fetch_into($statement, $row);
        $rows[] = describe($row);
    }
    return implode(' | ', $rows);
};
$odbc_query = function (string $sql) use ($odbc) {
    $row = [];
    odbc_fetch_into(odbc_exec($odbc, $sql), $row);
    return describe($row);
};

$cases = [
    // [client, the call, what it answers, the answer]
    ['PDO_ODBC', 'whole floats: sent as texts',
     fn() => $pdo_again(DATE_CALL, null, [20231225.0, 2023.0, 12.0, 25.0]), CHRISTMAS],
    ['PDO_ODBC', 'ints', fn() => $pdo_again(DATE_CALL, null, [20231225, 2023, 12, 25]), CHRISTMAS],
    ['PDO_ODBC', 'PARAM_INT of a fraction: its digits, not cut',
     fn() => $pdo_again('SELECT IsDate(?), IsNumeric(?)', PDO::PARAM_INT, [20231225.5, 20231225.5]),
     'string 0, string 1'],
    ['PDO_ODBC', 'PARAM_BOOL true: 1',
     fn() => $pdo_again('SELECT IsDate(?), IsNumeric(?)', PDO::PARAM_BOOL, [true, true]),
     'string 0, string 1'],
    ['PDO_ODBC', 'one statement executed again, a float then a text',
     fn() => $pdo_again('SELECT IsDate(?)', null, [20231225.0], ['20231225']),
     'string 1 | string 1'],
    ['PDO_ODBC', 'one statement executed again, ymdToDate floats then texts',
     fn() => $pdo_again('SELECT ymdToDate(?, ?, ?)', null, [2023.0, 12.0, 25.0],
                        ['2023', '12', '25']),
     'string 2023-12-25 | string 2023-12-25'],
    ['PDO_ODBC', 'query(): every value a string',
     fn() => describe($pdo->query(ANSWERS)->fetch(PDO::FETCH_NUM)),
     'string 1, string 2023-12-25, string 2023-01-05, NULL'],
    ['odbc_execute', 'whole floats: sent as texts',
     fn() => $odbc_again(DATE_CALL, [20231225.0, 2023.0, 12.0, 25.0]), CHRISTMAS],
    ['odbc_execute', 'a fraction: its digits',
     fn() => $odbc_again('SELECT IsDate(?), IsNumeric(?)', [20231225.5, 20231225.5]),
     'string 0, string 1'],
    ['odbc_execute', 'one statement executed again, a float then a text',
     fn() => $odbc_again('SELECT IsDate(?)', [20231225.0], ['20231225']), 'string 1 | string 1'],
    ['odbc_exec', 'every value a string', fn() => $odbc_query(ANSWERS),
     'string 1, string 2023-12-25, string 2023-01-05, NULL'],
];

$clients = 'PHP ' . PHP_VERSION . ', Connector/ODBC ' . getenv('LOOSETYPE_ODBC_DRIVER');
$failures = 0;
foreach ($cases as [$client, $what, $call, $expected]) {
    $got = $call();
    if ($got === $expected) {
        echo "ok   $client ($clients): $what -> $got\n";
    } else {
        $failures++;
        echo "FAIL $client ($clients): $what gave $got, expected $expected\n";
    }
}
printf("%d of %d cases as expected\n", count($cases) - $failures, count($cases));
exit($failures ? 1 : 0);
