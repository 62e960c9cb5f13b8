<?php
// SPDX-License-Identifier: Apache-2.0
// The functions called as PHP programs call them, through mysqli and PDO:
// each case is a call as a user writes it and the answer PHP hands back,
// with its type. mysqli's bind_param binds as its type letters say ('d' is
// a DOUBLE, 'i' cuts a float's fraction off); PDO sends a PHP float as its
// text, and under PDO::PARAM_INT its emulated prepares write a float or a
// text as PHP's (int) of it, its server-side ones send a float as a DOUBLE
// and a text as a text. A mysqli statement executed again after bind_param
// with other types runs the statement the server prepared: MySQL keeps the
// parameter types an earlier execution gave it, MariaDB types each execution
// by what is bound then, but for values sent with send_long_data ('b') after
// other types, which then arrive as something else. The server is the one that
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
const ECHO_CALL = 'SELECT IsDate(?), ?';
const BLOB_CALL = 'SELECT IsDate(?), IsNumeric(?), ?';
const DOUBLE_ECHO = 'integer 0, double 20231225';
const TEXT_ECHO = 'integer 1, string 20231225';
// Where the servers answer a case apart, each is held to its own.
$mysql = str_starts_with(getenv('LOOSETYPE_SERVER_KIND'), 'mysql');
$apart = fn(string $mariadb, string $mysql_answer) => $mysql ? $mysql_answer : $mariadb;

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
// One statement executed with each [types, values] in turn, its rows joined
// by |; a 'b' sends its value with send_long_data. PREPARE_AGAIN between two
// prepares the statement anew.
const PREPARE_AGAIN = null;
$again = function (string $sql, array ...$executions) use ($mysqli) {
    $statement = $mysqli->prepare($sql);
    $rows = [];
    foreach ($executions as $execution) {
        if ($execution === [PREPARE_AGAIN]) {
            $statement = $mysqli->prepare($sql);
            continue;
        }
        [$types, $values] = $execution;
        $bound = array_map(fn($type, $value) => $type === 'b' ? null : $value,
                           str_split($types), $values);
        $statement->bind_param($types, ...$bound);
        foreach (str_split($types) as $place => $type) {
            if ($type === 'b') {
                $statement->send_long_data($place, $values[$place]);
            }
        }
        $statement->execute();
        $rows[] = describe($statement->get_result()->fetch_row());
    }
    return implode(' | ', $rows);
};
// What comes back on MariaDB for a long value after other types differs from
// run to run: a string that is not the text sent.
$unlike_sent = fn(string $rows) => implode(' | ', array_map(
    fn($row) => preg_replace('/string (?!20231225$).*/', 'string not the text sent', $row),
    explode(' | ', $rows)));
const UNLIKE_SENT = 'integer 0, integer 1, string not the text sent';
$blobs = ['bbb', ['20231225', '20231225', '20231225']];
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
    // [client, the call, what it answers (a row, or the rows' text), the answer]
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
    ['mysqli', "one statement, bind_param('dd') then 'ss': executed again",
     fn() => $again(ECHO_CALL, ['dd', [20231225.0, 20231225.0]], ['ss', ['20231225', '20231225']]),
     $apart(DOUBLE_ECHO . ' | ' . TEXT_ECHO, DOUBLE_ECHO . ' | ' . DOUBLE_ECHO)],
    ['mysqli', "one statement, bind_param('ii') then 'ss': executed again",
     fn() => $again(ECHO_CALL, ['ii', [20231225, 20231225]], ['ss', ['20231225', '20231225']]),
     $apart('integer 1, integer 20231225 | ' . TEXT_ECHO,
            'integer 1, integer 20231225 | integer 1, integer 20231225')],
    ['mysqli', "one statement, ymdToDate bind_param('ddd') then 'sss': executed again",
     fn() => $again('SELECT ymdToDate(?, ?, ?)', ['ddd', [2023.0, 12.0, 25.0]],
                    ['sss', ['2023', '12', '25']]),
     $apart('NULL | string 2023-12-25', 'NULL | NULL')],
    ['mysqli', "bind_param('dd'), then 'ss' on the statement prepared again",
     fn() => $again(ECHO_CALL, ['dd', [20231225.0, 20231225.0]], [PREPARE_AGAIN],
                    ['ss', ['20231225', '20231225']]), DOUBLE_ECHO . ' | ' . TEXT_ECHO],
    ['mysqli', "CAST(? AS CHAR), bind_param('d') then 's': executed again",
     fn() => $again('SELECT IsDate(CAST(? AS CHAR))', ['d', [20231225.0]], ['s', ['20231225']]),
     'integer 1 | integer 1'],
    ['mysqli', "one statement, bind_param('ddd') 20231225.5, then 'bbb' with send_long_data",
     fn() => $unlike_sent($again(BLOB_CALL, ['ddd', array_fill(0, 3, 20231225.5)], $blobs)),
     $apart('integer 0, integer 1, double 20231225.5 | ' . UNLIKE_SENT,
            'integer 0, integer 1, double 20231225.5 | integer 0, integer 1, double 20231225')],
    ['mysqli', "one statement, bind_param('iii'), then 'bbb' with send_long_data",
     fn() => $unlike_sent($again(BLOB_CALL, ['iii', array_fill(0, 3, 20231225)], $blobs)),
     $apart('integer 1, integer 1, integer 20231225 | ' . UNLIKE_SENT,
            'integer 1, integer 1, integer 20231225 | integer 1, integer 1, integer 20231225')],
    ['mysqli', "bind_param('bbb') with send_long_data on a statement of its own, then 'sss'",
     fn() => $again(BLOB_CALL, $blobs, ['sss', ['20231225', '20231225', '20231225']]),
     'integer 1, integer 1, string 20231225 | integer 1, integer 1, string 20231225'],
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
    $got = $call();
    $got = is_string($got) ? $got : describe($got);
    if ($got === $expected) {
        echo "ok   $client (PHP " . PHP_VERSION . "): $what -> $got\n";
    } else {
        $failures++;
        echo "FAIL $client (PHP " . PHP_VERSION . "): $what gave $got, expected $expected\n";
    }
}
printf("%d of %d cases as expected\n", count($cases) - $failures, count($cases));
exit($failures ? 1 : 0);
