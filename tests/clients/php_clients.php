<?php
// SPDX-License-Identifier: Apache-2.0
// The functions called as PHP programs call them, through mysqli and PDO:
// each case is a call as a user writes it and the answer PHP hands back,
// with its type. mysqli's bind_param binds as its type letters say ('d' is
// a DOUBLE, 'i' cuts a float's fraction off); PDO sends a PHP float as its
// text, and under PDO::PARAM_INT its emulated prepares write a float or a
// text as PHP's (int) of it, its server-side ones send a float as a DOUBLE
// and a text as a text. The server is the one that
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
const FRACTIONS = [20231224.9, 2023, 12, 24.9];
const TEXTS = ['2023-12-25', '2023', '12', '25'];
const CHRISTMAS = 'integer 1, string 2023-12-25';
const CHRISTMAS_EVE = 'integer 1, string 2023-12-24';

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
    // execute()'s array binds each value as PDO::PARAM_STR; a TYPE binds
    // each as that.
    return function (string $sql, array $values, ?int $type = null) use ($connection) {
        $statement = $connection->prepare($sql);
        if ($type === null) {
            $statement->execute($values);
        } else {
            foreach ($values as $place => $value) {
                $statement->bindValue($place + 1, $value, $type);
            }
            $statement->execute();
        }
        return $statement->fetch(PDO::FETCH_NUM);
    };
};
$emulated = $pdo(true);
$server_side = $pdo(false);
// The type the server says it got a value as, PDO's name for it.
$server_side_type = function ($value) use ($socket, $user) {
    $connection = new PDO("mysql:unix_socket=$socket", $user, '',
                          [PDO::ATTR_EMULATE_PREPARES => false]);
    $statement = $connection->prepare('SELECT ?');
    $statement->bindValue(1, $value, PDO::PARAM_INT);
    $statement->execute();
    return [$statement->getColumnMeta(0)['native_type']];
};

$cases = [
    // [client, the call, what it answers, the answer]
    ['mysqli', "bind_param('iiii')", fn() => $prepared(DATE_CALL, 'iiii', PARTS), CHRISTMAS],
    ['mysqli', "bind_param('ssss')", fn() => $prepared(DATE_CALL, 'ssss', PARTS), CHRISTMAS],
    ['mysqli', "bind_param('dddd'): DOUBLE", fn() => $prepared(DATE_CALL, 'dddd', PARTS),
     'integer 0, NULL'],
    ['mysqli', "bind_param('dddd') under CAST(? AS SIGNED)",
     fn() => $prepared(CAST_CALL, 'dddd', PARTS), CHRISTMAS],
    ['mysqli', "bind_param('iiii') of fractions: cut to another day, no error",
     fn() => $prepared(DATE_CALL, 'iiii', FRACTIONS), CHRISTMAS_EVE],
    ['mysqli', "bind_param('iiii') of a date's text: cut to its first number",
     fn() => $prepared(DATE_CALL, 'iiii', TEXTS), 'integer 0, string 2023-12-25'],
    ['mysqli', 'query(): every value a string',
     fn() => $query('SELECT IsDate(20231225), ymdToDate(2023, 12, 25)'), 'string 1, string 2023-12-25'],
    ['PDO', 'floats, emulated prepares: sent as texts', fn() => $emulated(DATE_CALL, FLOATS),
     CHRISTMAS],
    ['PDO', 'floats, server-side prepares: sent as texts', fn() => $server_side(DATE_CALL, FLOATS),
     CHRISTMAS],
    // PHP 8.2 reads the setting as an int, 8.4 as a bool.
    ['PDO', 'a connection without options: emulated prepares',
     fn() => [(bool) (new PDO("mysql:unix_socket=$socket", $user, ''))
                  ->getAttribute(PDO::ATTR_EMULATE_PREPARES)], 'boolean 1'],
    ['PDO', 'PARAM_INT, emulated prepares: integers',
     fn() => $emulated(DATE_CALL, PARTS, PDO::PARAM_INT), CHRISTMAS],
    ['PDO', 'PARAM_INT, emulated prepares: fractions cut to another day, no error',
     fn() => $emulated(DATE_CALL, FRACTIONS, PDO::PARAM_INT), CHRISTMAS_EVE],
    ['PDO', "PARAM_INT, emulated prepares: a date's text cut to its first number",
     fn() => $emulated(DATE_CALL, TEXTS, PDO::PARAM_INT), 'integer 0, string 2023-12-25'],
    ['PDO', 'PARAM_INT, server-side prepares: integers',
     fn() => $server_side(DATE_CALL, PARTS, PDO::PARAM_INT), CHRISTMAS],
    ['PDO', 'PARAM_INT, server-side prepares: whole floats, a DOUBLE',
     fn() => $server_side(DATE_CALL, FLOATS, PDO::PARAM_INT), 'integer 0, NULL'],
    ['PDO', 'PARAM_INT, server-side prepares: SELECT ? of a float',
     fn() => $server_side_type(20231225.0), 'string DOUBLE'],
    ['PDO', 'PARAM_INT, server-side prepares: SELECT ? of an int',
     fn() => $server_side_type(20231225), 'string LONGLONG'],
    ['PDO', 'PARAM_INT, server-side prepares: fractions, a DOUBLE',
     fn() => $server_side(DATE_CALL, FRACTIONS, PDO::PARAM_INT), 'integer 0, NULL'],
    ['PDO', "PARAM_INT, server-side prepares: a date's text, sent as a text",
     fn() => $server_side(DATE_CALL, TEXTS, PDO::PARAM_INT), CHRISTMAS],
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
