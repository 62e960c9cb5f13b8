<?php
// SPDX-License-Identifier: Apache-2.0
// The functions called as PHP programs call them, through mysqli and PDO:
// each case is a call as a user writes it and the answer PHP hands back,
// with its type. mysqli's bind_param binds as its type letters say ('d' is
// a DOUBLE); PDO sends a PHP float as its text. The server is the one that
// scripts/server.sh run names in LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER,
// with the functions registered.
mysqli_report(MYSQLI_REPORT_ERROR | MYSQLI_REPORT_STRICT);
$socket = getenv('LOOSETYPE_SOCKET');
$user = getenv('LOOSETYPE_SQL_USER');

const DATE_CALL = 'SELECT IsDate(?), ymdToDate(?, ?, ?)';
const CAST_CALL = 'SELECT IsDate(CAST(? AS SIGNED)),'
    . ' ymdToDate(CAST(? AS SIGNED), CAST(? AS SIGNED), CAST(? AS SIGNED))';
const PARTS = [20231225, 2023, 12, 25];
const FLOATS = [20231225.0, 2023.0, 12.0, 25.0];
const CHRISTMAS = 'integer 1, string 2023-12-25';

// A row's values as their types and contents.
function describe(array $row): string {
    return implode(', ', array_map(
        fn($v) => $v === null ? 'NULL' : gettype($v) . ' ' . $v, $row));
}

$mysqli = new mysqli(null, $user, '', '', 0, $socket);
$prepared = function (string $sql, string $types, array $values) use ($mysqli) {
    $statement = $mysqli->prepare($sql);
    $statement->bind_param($types, ...$values);
    $statement->execute();
    return $statement->get_result()->fetch_row();
};
$query = fn(string $sql) => $mysqli->query($sql)->fetch_row();
$pdo = function (bool $emulate) use ($socket, $user) {
    $connection = new PDO("mysql:unix_socket=$socket", $user, '',
                          [PDO::ATTR_EMULATE_PREPARES => $emulate]);
    return function (string $sql, array $values) use ($connection) {
        $statement = $connection->prepare($sql);
        $statement->execute($values);
        return $statement->fetch(PDO::FETCH_NUM);
    };
};
$emulated = $pdo(true);
$server_side = $pdo(false);

$cases = [
    // [client, the call, what it answers, the answer]
    ['mysqli', "bind_param('iiii')", fn() => $prepared(DATE_CALL, 'iiii', PARTS), CHRISTMAS],
    ['mysqli', "bind_param('ssss')", fn() => $prepared(DATE_CALL, 'ssss', PARTS), CHRISTMAS],
    ['mysqli', "bind_param('dddd'): DOUBLE", fn() => $prepared(DATE_CALL, 'dddd', PARTS),
     'integer 0, NULL'],
    ['mysqli', "bind_param('dddd') under CAST(? AS SIGNED)",
     fn() => $prepared(CAST_CALL, 'dddd', PARTS), CHRISTMAS],
    ['mysqli', 'query(): every value a string',
     fn() => $query('SELECT IsDate(20231225), ymdToDate(2023, 12, 25)'), 'string 1, string 2023-12-25'],
    ['PDO', 'floats, emulated prepares: sent as texts', fn() => $emulated(DATE_CALL, FLOATS),
     CHRISTMAS],
    ['PDO', 'floats, server-side prepares: sent as texts', fn() => $server_side(DATE_CALL, FLOATS),
     CHRISTMAS],
];

$failures = 0;
foreach ($cases as [$client, $what, $call, $expected]) {
    $got = describe($call());
    if ($got === $expected) {
        echo "ok   $client (PHP " . PHP_VERSION . "): $what -> $got\n";
    } else {
        $failures++;
        echo "FAIL $client (PHP " . PHP_VERSION . "): $what gave $got, expected $expected\n";
    }
}
printf("%d of %d cases as expected\n", count($cases) - $failures, count($cases));
exit($failures ? 1 : 0);
