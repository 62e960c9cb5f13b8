// SPDX-License-Identifier: Apache-2.0
// The functions called as Go programs call them, through database/sql with
// go-sql-driver/mysql: each case is a call as a user writes it and what Scan
// hands back, with its Go type. By default a call with arguments is prepared
// on the server and each argument bound as its Go type (a float64 as a
// DOUBLE), and its answers come in the binary protocol (IsDate as int64);
// with interpolateParams=true the driver writes the arguments of db.Query into
// the statement's text (a float64 in strconv's shortest form, 2023 or
// 2.0231225e+07), and answers come back as text, in []byte; an explicit
// db.Prepare is prepared on the server all the same. Some answers
// are the driver version's own (Debian 12 has 1.5, Debian 13 1.9, named in
// LOOSETYPE_GO_DRIVER): 1.9 hands back a text protocol's integers as int64,
// and sends or writes a time.Time at midnight as a date alone. The server
// is the one that scripts/server.sh run names in LOOSETYPE_SOCKET and
// LOOSETYPE_SQL_USER, with the functions registered. Built from Debian's
// packages, without modules: GO111MODULE=off, GOPATH=/usr/share/gocode.
package main

import (
	"database/sql"
	"fmt"
	"os"
	"runtime"
	"strings"
	"time"

	_ "github.com/go-sql-driver/mysql"
)

const dateCall = "SELECT IsDate(?), ymdToDate(?, ?, ?)"

// Selected beside a call, the text of the statement as the server received it.
const received = "INFO FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()"

// What a case scans the first column into; nil for every column into an
// interface{}.
type target func() interface{}

var (
	intoString     target = func() interface{} { return new(string) }
	intoNullString target = func() interface{} { return new(sql.NullString) }
	intoTime       target = func() interface{} { return new(time.Time) }
)

type clientCase struct {
	driver   string // the driver version whose answer this is; "" for every version
	options  string
	what     string
	sql      string
	args     []interface{}
	into     target
	expected string
}

// A scanned value as its type and its content: `int64 1`, `[]uint8 2023-12-25`,
// `<nil>`.
func describe(value interface{}) string {
	switch v := value.(type) {
	case nil:
		return "<nil>"
	case []byte:
		return "[]uint8 " + string(v)
	case *string:
		return "string " + *v
	case *sql.NullString:
		return fmt.Sprintf("sql.NullString %+v", *v)
	case *time.Time:
		return "time.Time " + v.Format("2006-01-02")
	default:
		return fmt.Sprintf("%T %v", v, v)
	}
}

func all(values ...interface{}) []interface{} { return values }

func cases() []clientCase {
	const interpolated = "interpolateParams=true"
	christmas := all(int64(20231225), int64(2023), int64(12), int64(25))
	floats := all(20231225.0, 2023.0, 12.0, 25.0)
	midnight := time.Date(2023, 12, 25, 0, 0, 0, 0, time.UTC)
	answers := "SELECT IsDate('2023-01-05'), ymdToDate(23, 1, 5), ymdToDate(23, 0, 5)"
	asDate := "SELECT CAST(ymdToDate(23, 1, 5) AS DATE)"
	null := "SELECT ymdToDate(23, 0, 5)"
	return []clientCase{
		{"", "", "int64", dateCall, christmas, nil, "int64 1, []uint8 2023-12-25"},
		{"", "", "string", dateCall, all("20231225", "2023", "12", "25"), nil,
			"int64 1, []uint8 2023-12-25"},
		{"", "", "float64: bound as DOUBLE", dateCall, floats, nil, "int64 0, <nil>"},
		{"", "", "bool true: bound as 1", "SELECT IsDate(?), IsNumeric(?), ymdToDate(?, ?, ?)",
			all(true, true, true, true, true), nil, "int64 0, int64 1, []uint8 2001-01-01"},
		{"1.5", "", "time.Time: a date and a time, which DATE(?) cures",
			"SELECT IsDate(?), IsDate(DATE(?))", all(midnight, midnight), nil, "int64 0, int64 1"},
		{"1.9", "", "time.Time at midnight: a date", "SELECT IsDate(?), IsDate(DATE(?))",
			all(midnight, midnight), nil, "int64 1, int64 1"},
		{"1.5", interpolated, "int64", dateCall, christmas, nil, "[]uint8 1, []uint8 2023-12-25"},
		{"1.9", interpolated, "int64", dateCall, christmas, nil, "int64 1, []uint8 2023-12-25"},
		{"", interpolated, "float64 2023: written as 2023", "SELECT ymdToDate(?, 1, 5), " + received,
			all(2023.0), nil, "[]uint8 2023-01-05, []uint8 SELECT ymdToDate(2023, 1, 5), " + received},
		{"1.5", interpolated, "float64 20231225: written as 2.0231225e+07",
			"SELECT IsDate(?), " + received, all(20231225.0), nil,
			"[]uint8 0, []uint8 SELECT IsDate(2.0231225e+07), " + received},
		{"1.9", interpolated, "float64 20231225: written as 2.0231225e+07",
			"SELECT IsDate(?), " + received, all(20231225.0), nil,
			"int64 0, []uint8 SELECT IsDate(2.0231225e+07), " + received},
		{"1.5", interpolated, "bool true: written as 1",
			"SELECT IsDate(?), IsNumeric(?), ymdToDate(?, ?, ?)", all(true, true, true, true, true),
			nil, "[]uint8 0, []uint8 1, []uint8 2001-01-01"},
		{"1.9", interpolated, "bool true: written as 1",
			"SELECT IsDate(?), IsNumeric(?), ymdToDate(?, ?, ?)", all(true, true, true, true, true),
			nil, "int64 0, int64 1, []uint8 2001-01-01"},
		{"1.5", interpolated, "time.Time: written as '2023-12-25 00:00:00', which DATE(?) cures",
			"SELECT IsDate(?), IsDate(DATE(?)), " + received, all(midnight, midnight), nil,
			"[]uint8 0, []uint8 1, []uint8 SELECT IsDate('2023-12-25 00:00:00')," +
				" IsDate(DATE('2023-12-25 00:00:00')), " + received},
		{"1.9", interpolated, "time.Time at midnight: written as '2023-12-25'",
			"SELECT IsDate(?), IsDate(DATE(?)), " + received, all(midnight, midnight), nil,
			"int64 1, int64 1, []uint8 SELECT IsDate('2023-12-25')," +
				" IsDate(DATE('2023-12-25')), " + received},
		{"1.5", "", "answers of a call without arguments: text, in []uint8", answers, nil, nil,
			"[]uint8 1, []uint8 2023-01-05, <nil>"},
		{"1.9", "", "answers of a call without arguments: int64 and []uint8", answers, nil, nil,
			"int64 1, []uint8 2023-01-05, <nil>"},
		{"", "", "NULL into a string: an error", null, nil, intoString,
			"sql: Scan error on column index 0, name \"ymdToDate(23, 0, 5)\":" +
				" converting NULL to string is unsupported"},
		{"", "", "NULL into sql.NullString", null, nil, intoNullString,
			"sql.NullString {String: Valid:false}"},
		{"", "", "CAST(... AS DATE) into time.Time: an error", asDate, nil, intoTime,
			"sql: Scan error on column index 0, name \"CAST(ymdToDate(23, 1, 5) AS DATE)\":" +
				" unsupported Scan, storing driver.Value type []uint8 into type *time.Time"},
		{"", "parseTime=true", "CAST(... AS DATE) into time.Time", asDate, nil, intoTime,
			"time.Time 2023-01-05"},
	}
}

// One *sql.Stmt of db.Prepare queried with each list of arguments in turn,
// as a program keeps one: the server prepares it once, whatever the
// options, and MySQL keeps the type a float64 gave a parameter for a string
// bound next. expected is the answers of each run, onMysql MySQL's.
type reusedCase struct {
	options, what, sql string
	runs               [][]interface{}
	expected, onMysql  string
}

func reusedCases() []reusedCase {
	floatThenString := [][]interface{}{all(20231225.0), all("20231225")}
	return []reusedCase{
		{"interpolateParams=true", "db.Prepare, float64 then string: prepared on the server",
			"SELECT IsDate(?)", floatThenString, "int64 0; int64 1", "int64 0; int64 0"},
		{"", "db.Prepare, float64 then string", "SELECT IsDate(?)", floatThenString,
			"int64 0; int64 1", "int64 0; int64 0"},
		{"interpolateParams=true", "db.Prepare, float64 then string, under CAST(? AS CHAR)",
			"SELECT IsDate(CAST(? AS CHAR))", floatThenString, "int64 1; int64 1",
			"int64 1; int64 1"},
	}
}

// Each run's first row, described, joined by "; ".
func runReused(db *sql.DB, c reusedCase) (string, error) {
	statement, err := db.Prepare(c.sql)
	if err != nil {
		return "", err
	}
	defer statement.Close()
	var answers []string
	for _, args := range c.runs {
		var value interface{}
		if err := statement.QueryRow(args...).Scan(&value); err != nil {
			return "", err
		}
		answers = append(answers, describe(value))
	}
	return strings.Join(answers, "; "), nil
}

// The first row as the case reads it, described; or Scan's error.
func run(db *sql.DB, c clientCase) (string, error) {
	rows, err := db.Query(c.sql, c.args...)
	if err != nil {
		return "", err
	}
	defer rows.Close()
	columns, err := rows.Columns()
	if err != nil {
		return "", err
	}
	if !rows.Next() {
		return "", fmt.Errorf("no row: %v", rows.Err())
	}
	if c.into != nil {
		value := c.into()
		if err := rows.Scan(value); err != nil {
			return err.Error(), nil
		}
		return describe(value), nil
	}
	values := make([]interface{}, len(columns))
	pointers := make([]interface{}, len(columns))
	for i := range values {
		pointers[i] = &values[i]
	}
	if err := rows.Scan(pointers...); err != nil {
		return "", err
	}
	described := make([]string, len(values))
	for i, v := range values {
		described[i] = describe(v)
	}
	return strings.Join(described, ", "), nil
}

func main() {
	dsn := os.Getenv("LOOSETYPE_SQL_USER") + "@unix(" + os.Getenv("LOOSETYPE_SOCKET") + ")/?"
	driver := os.Getenv("LOOSETYPE_GO_DRIVER")
	if driver != "1.5" && driver != "1.9" {
		fmt.Printf("FAIL go-sql-driver/mysql %q: no answers written for this version\n", driver)
		os.Exit(1)
	}
	var all []clientCase
	for _, c := range cases() {
		if c.driver == "" || c.driver == driver {
			all = append(all, c)
		}
	}
	mysql := strings.HasPrefix(os.Getenv("LOOSETYPE_SERVER_KIND"), "mysql")
	failures := 0
	// check opens a pool with options, runs a case through it and reports.
	check := func(options, what, text string, args interface{}, expected string,
		run func(*sql.DB) (string, error)) {
		db, err := sql.Open("mysql", dsn+options)
		if err != nil {
			panic(err)
		}
		got, err := run(db)
		db.Close()
		if err != nil {
			got = "error " + err.Error()
		}
		client := "go-sql-driver/mysql " + driver + " (" + runtime.Version() + ") " + options
		if got == expected {
			fmt.Printf("ok   %s: %s -> %s\n", client, what, got)
		} else {
			failures++
			fmt.Printf("FAIL %s: %s: %s %v gave %s, expected %s\n", client, what, text, args, got,
				expected)
		}
	}
	for _, c := range all {
		c := c
		check(c.options, c.what, c.sql, c.args, c.expected,
			func(db *sql.DB) (string, error) { return run(db, c) })
	}
	reused := reusedCases()
	for _, c := range reused {
		c := c
		expected := c.expected
		if mysql {
			expected = c.onMysql
		}
		check(c.options, c.what, c.sql, c.runs, expected,
			func(db *sql.DB) (string, error) { return runReused(db, c) })
	}
	count := len(all) + len(reused)
	fmt.Printf("%d of %d cases as expected\n", count-failures, count)
	if failures > 0 {
		os.Exit(1)
	}
}
