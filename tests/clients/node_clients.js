// SPDX-License-Identifier: Apache-2.0
// The functions called as Node.js programs call them, through mysql2, the
// mariadb connector, mysqljs/mysql (`mysql` on npm), and knex and sequelize
// over them: each case is a call as a user writes it and the answer the
// library hands back, with its JavaScript type. mysql2's execute() binds
// every JavaScript number as a DOUBLE and a BigInt as a text, and keeps the
// server's statement for each SQL text on the connection, so a later
// execute() of that text runs the same statement (on MySQL, with the types
// an earlier execution gave it); its query() writes the number into the
// statement's text; mysql writes every value into the text, and cannot log
// in with MySQL's caching_sha2_password at all; the
// mariadb connector binds a whole number as an integer and answers BIGINTs
// as BigInt. knex's raw() and sequelize's replacements write the values into
// the text themselves; sequelize's bind goes through the dialect's
// connector's execute(). JavaScript has one number type, so 20231225.0 is
// the number 20231225, and is written so. The server is the one that
// scripts/server.sh run names in LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER,
// with the functions registered; the libraries come from package-lock.json.
'use strict';
const mysql2 = require('mysql2/promise');
const mariadb = require('mariadb');
const mysql = require('mysql');
const knex = require('knex');
const {Sequelize, QueryTypes} = require('sequelize');

const socketPath = process.env.LOOSETYPE_SOCKET;
const user = process.env.LOOSETYPE_SQL_USER;

const DATE_CALL = 'SELECT IsDate(?) AS ok, ymdToDate(?, ?, ?) AS day';
const CAST_CALL = 'SELECT IsDate(CAST(? AS SIGNED)) AS ok,' +
  ' ymdToDate(CAST(? AS SIGNED), CAST(? AS SIGNED), CAST(? AS SIGNED)) AS day';
const NUMBERS = [20231225, 2023, 12, 25];
const BIGINTS = [20231225n, 2023n, 12n, 25n];
const TEXTS = ['20231225', '2023', '12', '25'];
const WHOLE_FLOATS = [40462450 / 2, 4046 / 2, 12.0, 25.0];
const FRACTIONS = [20231225.5, 2023.5, 12, 25];
// sequelize's bind names its places $1, $2, ...
const BIND_CALL = 'SELECT IsDate($1) AS ok, ymdToDate($2, $3, $4) AS day';
const TEXT_ANSWER = 'SELECT CONVERT(ymdToDate(2023, 1, 5) USING utf8mb4) AS day';
const DATE_ANSWER = 'SELECT CAST(ymdToDate(2023, 1, 5) AS DATE) AS day';
const ECHO_CALL = 'SELECT IsDate(?) AS ok, ? AS echo';
const DAY_CALL = 'SELECT ymdToDate(?, ?, ?) AS day';
const CHAR_CALL = 'SELECT IsDate(CAST(? AS CHAR)) AS ok';
const BUFFERS = ['2023', '12', '25'].map((part) => Buffer.from(part));
const MIDNIGHT = new Date(2023, 11, 25);
// Where the servers answer a case apart, each is held to its own: MySQL keeps
// a prepared statement's parameter types across executions, MariaDB types
// each execution by what is bound then.
const MYSQL = process.env.LOOSETYPE_SERVER_KIND.startsWith('mysql');
const apart = ({mariadb, mysql}) => (MYSQL ? mysql : mariadb);
// mysql's answer on MySQL, whose root account is caching_sha2_password's.
const NO_LOGIN = 'error ER_NOT_SUPPORTED_AUTH_MODE';
const onMariadb = (answer) => apart({mariadb: answer, mysql: NO_LOGIN});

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
  return Array.isArray(answer[0]) ? answer[0][0] : answer[0];  // mysql2, knex: [rows, fields]
}

// The first row's values, described; or JSON.stringify's text of the row,
// or its error; or the statement's text as knex writes it.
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

async function text(connection, how, sql, params) {
  return connection.knex.raw(sql, params).toString();
}
async function written(connection, how, sql, params) {
  return connection.format(sql, params);
}

// Each parameter list of params executed in turn on the one connection, the
// first row of each described, joined by |.
async function executions(connection, how, sql, params) {
  const rows = [];
  for (const values of params) rows.push(await row(connection, how, sql, values));
  return rows.join(' | ');
}
// The first list executed, the connection's statement for the text dropped
// (unprepare()), then the second.
async function unprepared(connection, how, sql, [first, second]) {
  const before = await row(connection, how, sql, first);
  connection.unprepare(sql);
  return `${before} | ${await row(connection, how, sql, second)}`;
}

const CHRISTMAS = 'number 1, Buffer 2023-12-25';
const REFUSED = 'number 0, null';
const DOUBLE_ECHO = 'number 0, number 20231225';
const TEXT_ECHO = 'number 1, string 20231225';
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
  ['mysql2', {}, 'a BigInt: sent as a text', row, 'execute', 'SELECT ? AS echo', [20231225n],
   'string 20231225'],
  ['mysql2', {}, 'execute() again on one SQL text, a number then a text: the same statement',
   executions, 'execute', ECHO_CALL, [[20231225, 20231225], ['20231225', '20231225']],
   apart({mariadb: `${DOUBLE_ECHO} | ${TEXT_ECHO}`, mysql: `${DOUBLE_ECHO} | ${DOUBLE_ECHO}`})],
  ['mysql2 pool', {connectionLimit: 1},
   'execute() again on one SQL text, a number then a text: the connection\'s statement',
   executions, 'execute', ECHO_CALL, [[20231225, 20231225], ['20231225', '20231225']],
   apart({mariadb: `${DOUBLE_ECHO} | ${TEXT_ECHO}`, mysql: `${DOUBLE_ECHO} | ${DOUBLE_ECHO}`})],
  ['mysql2', {}, 'execute() again on one SQL text, a number then a BigInt: a text, no integer',
   executions, 'execute', ECHO_CALL, [[20231225, 20231225], [20231225n, 20231225n]],
   apart({mariadb: `${DOUBLE_ECHO} | ${TEXT_ECHO}`, mysql: `${DOUBLE_ECHO} | ${DOUBLE_ECHO}`})],
  ['mysql2', {}, 'execute() again on one SQL text, a number, null, then a text',
   executions, 'execute', ECHO_CALL,
   [[20231225, 20231225], [null, null], ['20231225', '20231225']],
   `${DOUBLE_ECHO} | number 0, null | ${TEXT_ECHO}`],
  ['mysql2', {}, 'execute() again on one SQL text, a number, true, then a text: a TINY',
   executions, 'execute', ECHO_CALL,
   [[20231225, 20231225], [true, true], ['20231225', '20231225']],
   apart({mariadb: `${DOUBLE_ECHO} | number 0, number 1 | ${TEXT_ECHO}`,
          mysql: `${DOUBLE_ECHO} | number 0, number 1 | number 1, number 20231225`})],
  ['mysql2', {}, 'execute() again on one SQL text, a number, a date\'s text, then a text',
   executions, 'execute', ECHO_CALL,
   [[20231225, 20231225], ['2023-12-25', '2023-12-25'], ['20231225', '20231225']],
   `${DOUBLE_ECHO} | number 1, string 2023-12-25 | ${TEXT_ECHO}`],
  ['mysql2', {}, 'ymdToDate executed again: numbers, then BigInts and texts, texts, Buffers',
   executions, 'execute', DAY_CALL, [NUMBERS.slice(1), [2023n, ' 12 ', 25n], ['23', '1', '5'],
                                     BUFFERS],
   apart({mariadb: 'null | Buffer 2023-12-25 | Buffer 2023-01-05 | Buffer 2023-12-25',
          mysql: 'null | null | null | null'})],
  ['mysql2', {}, 'ymdToDate: BigInts and texts, texts, Buffers on a statement of their own',
   executions, 'execute', DAY_CALL, [[2023n, ' 12 ', 25n], ['23', '1', '5'], BUFFERS],
   'Buffer 2023-12-25 | Buffer 2023-01-05 | Buffer 2023-12-25'],
  ['mysql2', {}, 'unprepare(sql) between a number and a text', unprepared, 'execute', ECHO_CALL,
   [[20231225, 20231225], ['20231225', '20231225']], `${DOUBLE_ECHO} | ${TEXT_ECHO}`],
  ['mysql2', {}, 'CAST(? AS CHAR) executed with a number, a text, a fraction', executions,
   'execute', CHAR_CALL, [[20231225], ['20231225'], [20231225.5]],
   'number 1 | number 1 | number 0'],
  ['mysql2', {}, 'CAST(? AS SIGNED) executed with numbers, then texts', executions, 'execute',
   CAST_CALL, [NUMBERS, TEXTS], `${CHRISTMAS} | ${CHRISTMAS}`],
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
  ['mysql', {}, 'whole floats through query()', row, 'query', DATE_CALL, WHOLE_FLOATS,
   onMariadb(CHRISTMAS)],
  ['mysql', {}, 'a whole float: written as an integer', written, 'format', 'SELECT IsDate(?)',
   [40462450 / 2], 'SELECT IsDate(20231225)'],
  ['mysql', {}, 'fractions: DECIMAL', row, 'query', DATE_CALL, FRACTIONS, onMariadb(REFUSED)],
  ['mysql', {}, 'a BigInt and a text: texts', row, 'query',
   'SELECT IsDate(?) AS big, IsDate(?) AS text',
   [20231225n, '20231225'], onMariadb('number 1, number 1')],
  ['mysql', {}, 'a Buffer: a hexadecimal literal, its bytes', written, 'format',
   'SELECT IsDate(?)', [Buffer.from('20231225')], "SELECT IsDate(X'3230323331323235')"],
  ['mysql', {}, 'a Buffer', row, 'query', 'SELECT IsDate(?), ymdToDate(?, ?, ?)',
   [Buffer.from('20231225'), ...BUFFERS], onMariadb(CHRISTMAS)],
  ['mysql', {}, 'a Date: written with its clock', written, 'format', 'SELECT IsDate(?)',
   [MIDNIGHT], "SELECT IsDate('2023-12-25 00:00:00.000')"],
  ['mysql', {}, 'a Date: a date and a time, which DATE(?) cures', row, 'query',
   'SELECT IsDate(?), IsDate(DATE(?))', [MIDNIGHT, MIDNIGHT], onMariadb('number 0, number 1')],
  ['mysql', {}, 'answers', row, 'query',
   'SELECT IsDate(20231225), ymdToDate(2023, 1, 5), CAST(ymdToDate(2023, 1, 5) AS DATE)', [],
   onMariadb('number 1, Buffer 2023-01-05, Date 2023-01-05')],
  ['knex', {}, 'numbers through raw()', row, 'raw', DATE_CALL, NUMBERS, CHRISTMAS],
  ['knex', {}, 'whole floats through raw(): written as integers', text, 'raw',
   'SELECT IsDate(?)', [40462450 / 2], 'SELECT IsDate(20231225)'],
  ['knex', {}, 'whole floats through raw()', row, 'raw', DATE_CALL, WHOLE_FLOATS, CHRISTMAS],
  ['knex', {}, 'fractions through raw(): DECIMAL', row, 'raw', DATE_CALL, FRACTIONS, REFUSED],
  ['knex', {}, 'texts through raw()', row, 'raw', DATE_CALL, TEXTS, CHRISTMAS],
  ['sequelize', {dialect: 'mysql'}, 'numbers through bind: DOUBLE', row, 'bind', BIND_CALL,
   NUMBERS, REFUSED],
  ['sequelize', {dialect: 'mysql'}, 'BigInts through bind', row, 'bind', BIND_CALL, BIGINTS,
   CHRISTMAS],
  ['sequelize', {dialect: 'mysql'}, 'texts through bind', row, 'bind', BIND_CALL, TEXTS,
   CHRISTMAS],
  ['sequelize', {dialect: 'mysql'}, 'numbers through replacements', row, 'replacements',
   DATE_CALL, NUMBERS, CHRISTMAS],
  ['sequelize', {dialect: 'mysql'}, 'whole floats through replacements', row, 'replacements',
   DATE_CALL, WHOLE_FLOATS, CHRISTMAS],
  ['sequelize', {dialect: 'mysql'}, 'fractions through replacements: DECIMAL', row,
   'replacements', DATE_CALL, FRACTIONS, REFUSED],
  ['sequelize', {dialect: 'mariadb'}, 'whole numbers through bind: integers', row, 'bind',
   BIND_CALL, WHOLE_FLOATS, CHRISTMAS],
  ['sequelize', {dialect: 'mariadb'}, 'fractions through bind: DOUBLE', row, 'bind', BIND_CALL,
   FRACTIONS, REFUSED],
  ['sequelize', {dialect: 'mariadb'}, 'numbers through replacements', row, 'replacements',
   DATE_CALL, NUMBERS, CHRISTMAS],
  ['sequelize', {dialect: 'mariadb'}, 'fractions through replacements: DECIMAL', row,
   'replacements', DATE_CALL, FRACTIONS, REFUSED],
  ['sequelize', {dialect: 'mariadb'}, 'IsDate in JSON.stringify: a number', json, 'bind',
   'SELECT IsDate(20231225) AS ok', [], '{"ok":1}'],
];

// A knex or sequelize instance as a connection of the cases: the ways it
// runs a statement, by name, and end().
function knexConnection(options) {
  const instance = knex({client: 'mysql2', connection: {socketPath, user, ...options}});
  return {knex: instance, raw: (sql, params) => instance.raw(sql, params),
          end: () => instance.destroy()};
}
function sequelizeConnection({dialect, ...options}) {
  const instance = new Sequelize({dialect, username: user, logging: false,
                                  dialectOptions: {socketPath, ...options}});
  const run = (how) => (sql, params) => instance.query(sql, {[how]: params,
                                                             type: QueryTypes.SELECT});
  return {bind: run('bind'), replacements: run('replacements'), end: () => instance.close()};
}

// mysql's callbacks as promises: query() answers [rows, fields] as mysql2's does.
function mysqlConnection(options) {
  const connection = mysql.createConnection({socketPath, user, ...options});
  return {
    query: (sql, params) => new Promise((resolve, reject) => connection.query(
        sql, params, (error, rows, fields) => (error ? reject(error) : resolve([rows, fields])))),
    format: (sql, params) => mysql.format(sql, params),
    end: () => new Promise((resolve) => connection.end(() => resolve())),
  };
}

const CONNECTORS = {
  mysql2: {version: require('mysql2/package.json').version,
           connect: (options) => mysql2.createConnection({socketPath, user, ...options})},
  'mysql2 pool': {version: require('mysql2/package.json').version,
                  connect: (options) => mysql2.createPool({socketPath, user, ...options})},
  mysql: {version: require('mysql/package.json').version, connect: mysqlConnection},
  mariadb: {version: mariadb.version,
            connect: (options) => mariadb.createConnection({socketPath, user, ...options})},
  knex: {version: require('knex/package.json').version, connect: knexConnection},
  sequelize: {version: require('sequelize/package.json').version, connect: sequelizeConnection},
};

async function main() {
  let failures = 0;
  for (const [name, options, what, answer, how, sql, params, expected] of CASES) {
    const connector = CONNECTORS[name];
    const connection = await connector.connect(options);
    const client = `${name} ${connector.version} ${JSON.stringify(options)}`;
    try {
      const got = await answer(connection, how, sql, params)
        .catch((e) => `error ${e.code || e.message}`);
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
