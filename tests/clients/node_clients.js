// SPDX-License-Identifier: Apache-2.0
// The functions called as Node.js programs call them, through mysql2 and the
// mariadb connector: each case is a call as a user writes it and the answer
// the connector hands back, with its JavaScript type. mysql2's execute()
// binds every JavaScript number as a DOUBLE, its query() writes the number
// into the statement's text; the mariadb connector binds a whole number as
// an integer and answers BIGINTs as BigInt. The server is the one that
// scripts/server.sh run names in LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER,
// with the functions registered; the connectors come from package-lock.json.
'use strict';
const mysql2 = require('mysql2/promise');
const mariadb = require('mariadb');

const socketPath = process.env.LOOSETYPE_SOCKET;
const user = process.env.LOOSETYPE_SQL_USER;

const DATE_CALL = 'SELECT IsDate(?) AS ok, ymdToDate(?, ?, ?) AS day';
const CAST_CALL = 'SELECT IsDate(CAST(? AS SIGNED)) AS ok,' +
  ' ymdToDate(CAST(? AS SIGNED), CAST(? AS SIGNED), CAST(? AS SIGNED)) AS day';
const NUMBERS = [20231225, 2023, 12, 25];
const BIGINTS = [20231225n, 2023n, 12n, 25n];
const TEXTS = ['20231225', '2023', '12', '25'];
const TEXT_ANSWER = 'SELECT CONVERT(ymdToDate(2023, 1, 5) USING utf8mb4) AS day';
const DATE_ANSWER = 'SELECT CAST(ymdToDate(2023, 1, 5) AS DATE) AS day';

// A value as its type and its content: `number 1`, `Buffer 2023-12-25`,
// `Date 2023-01-05` (the date in the local time zone, where the connectors
// put it), `null`.
function describe(value) {
  if (value === null) return 'null';
  if (Buffer.isBuffer(value)) return `Buffer ${value.toString('latin1')}`;
  if (value instanceof Date) {
    const two = (n) => String(n).padStart(2, '0');
    return `Date ${value.getFullYear()}-${two(value.getMonth() + 1)}-${two(value.getDate())}`;
  }
  return `${typeof value} ${value}`;
}

async function firstRow(connection, how, sql, params) {
  const answer = await connection[how](sql, params);
  return Array.isArray(answer[0]) ? answer[0][0] : answer[0];  // mysql2: [rows, fields]
}

// The first row's values, described; or JSON.stringify's text of the row,
// or its error.
async function row(connection, how, sql, params) {
  return Object.values(await firstRow(connection, how, sql, params)).map(describe).join(', ');
}
async function json(connection, how, sql, params) {
  const first = await firstRow(connection, how, sql, params);
  try {
    return JSON.stringify(first);
  } catch (e) {
    return `${e.name}: ${e.message}`;
  }
}

const CHRISTMAS = 'number 1, Buffer 2023-12-25';
const REFUSED = 'number 0, null';
const JSON_BUFFER = '{"day":{"type":"Buffer","data":[50,48,50,51,45,48,49,45,48,53]}}';

const CASES = [
  // [connector, its options, the call, what is read of the answer, the method, SQL,
  //  parameters, the answer]
  ['mysql2', {}, 'numbers through query()', row, 'query', DATE_CALL, NUMBERS, CHRISTMAS],
  ['mysql2', {}, 'numbers through execute(): DOUBLE', row, 'execute', DATE_CALL, NUMBERS, REFUSED],
  ['mysql2', {}, 'BigInts through execute()', row, 'execute', DATE_CALL, BIGINTS, CHRISTMAS],
  ['mysql2', {}, 'texts through execute()', row, 'execute', DATE_CALL, TEXTS, CHRISTMAS],
  ['mysql2', {}, 'numbers through execute() under CAST(? AS SIGNED)', row, 'execute', CAST_CALL,
   NUMBERS, CHRISTMAS],
  ['mysql2', {}, 'ymdToDate in JSON.stringify: an array of bytes', json, 'query',
   'SELECT ymdToDate(2023, 1, 5) AS day', [], JSON_BUFFER],
  ['mysql2', {}, 'CONVERT(... USING utf8mb4): a string', row, 'query', TEXT_ANSWER, [],
   'string 2023-01-05'],
  ['mysql2', {}, 'CAST(... AS DATE): a Date', row, 'query', DATE_ANSWER, [], 'Date 2023-01-05'],
  ['mysql2', {dateStrings: true}, 'CAST(... AS DATE) with dateStrings: a string', row, 'query',
   DATE_ANSWER, [], 'string 2023-01-05'],
  ['mariadb', {}, 'numbers through query()', row, 'query', DATE_CALL, NUMBERS,
   'bigint 1, Buffer 2023-12-25'],
  ['mariadb', {}, 'whole numbers through execute(): integers', row, 'execute', DATE_CALL, NUMBERS,
   'bigint 1, Buffer 2023-12-25'],
  ['mariadb', {}, 'a fraction through execute(): DOUBLE', row, 'execute', DATE_CALL,
   [20231225.5, 2023.5, 12, 25], 'bigint 0, null'],
  ['mariadb', {}, 'IsDate in JSON.stringify: a BigInt it refuses', json, 'query',
   'SELECT IsDate(20231225) AS ok', [], 'TypeError: Do not know how to serialize a BigInt'],
  ['mariadb', {bigIntAsNumber: true}, 'IsDate with bigIntAsNumber: a number', json, 'query',
   'SELECT IsDate(20231225) AS ok', [], '{"ok":1}'],
  ['mariadb', {}, 'CONVERT(... USING utf8mb4): a string', row, 'query', TEXT_ANSWER, [],
   'string 2023-01-05'],
  ['mariadb', {}, 'CAST(... AS DATE): a Date', row, 'query', DATE_ANSWER, [], 'Date 2023-01-05'],
];

const CONNECTORS = {
  mysql2: {version: require('mysql2/package.json').version,
           connect: (options) => mysql2.createConnection({socketPath, user, ...options})},
  mariadb: {version: mariadb.version,
            connect: (options) => mariadb.createConnection({socketPath, user, ...options})},
};

async function main() {
  let failures = 0;
  for (const [name, options, what, answer, how, sql, params, expected] of CASES) {
    const connector = CONNECTORS[name];
    const connection = await connector.connect(options);
    const client = `${name} ${connector.version} ${JSON.stringify(options)}`;
    try {
      const got = await answer(connection, how, sql, params);
      if (got === expected) {
        console.log(`ok   ${client}: ${what} -> ${got}`);
      } else {
        failures += 1;
        console.log(`FAIL ${client}: ${what}: ${sql} [${params}] gave ${got}, expected ${expected}`);
      }
    } finally {
      await connection.end();
    }
  }
  console.log(`${CASES.length - failures} of ${CASES.length} cases as expected`);
  process.exitCode = failures ? 1 : 0;
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
