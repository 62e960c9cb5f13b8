// SPDX-License-Identifier: Apache-2.0
// What the README says of the server around the functions, held to it: where
// the server allows them, the types their answers take, the decimal point
// of a server started in a comma locale, and the SQL recipes (docs/recipes.md) under
// the default strict mode: the UPDATE example, loading into DECIMAL and DOUBLE
// columns, and turning IsDate's texts into DATEs with IsDate's own reading.
// ctest starts this program's server with LC_ALL=de_DE.UTF-8.
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/client.h"

namespace {

using namespace loosetype::test;

class WhereAllowed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Connection c;
    prepareServer(c);
    c.query("DROP DATABASE IF EXISTS loosetype_readme; CREATE DATABASE loosetype_readme");
  }
  Connection sql;
};

// MariaDB takes the functions in VIRTUAL columns and DEFAULT expressions only;
// MySQL in none of the places that keep an expression with a table.
TEST_F(WhereAllowed, EachServerTakesTheFunctionsWhereItsOwnRulesSay) {
  const char *const TAKEN = nullptr;
  const char *const NOT_ASKED = "";  // the statement needs what the server refused before
  const struct {
    const char *statement;
    const char *mariadb, *mysql;  // the refusal on each, or TAKEN
  } cases[] = {
      {"CREATE TABLE loosetype_readme.v (raw TEXT, ok INT AS (IsDate(raw)) VIRTUAL)", TAKEN,
       "Expression of generated column 'ok' contains a disallowed function: IsDate."},
      {"CREATE TABLE loosetype_readme.d (n INT DEFAULT (IsNumeric('12')),"
       " s VARCHAR(10) DEFAULT (ymdToDate(23, 1, 5)))",
       TAKEN, "Default value expression of column 'n' contains a disallowed function: IsNumeric."},
      {"CREATE TABLE loosetype_readme.s (raw TEXT, ok INT AS (IsDate(raw)) STORED)",
       "cannot be used in the GENERATED ALWAYS AS clause",
       "Expression of generated column 'ok' contains a disallowed function: IsDate."},
      {"CREATE TABLE loosetype_readme.p (raw TEXT, ok INT AS (IsDate(raw)) PERSISTENT)",
       "cannot be used in the GENERATED ALWAYS AS clause", "syntax to use near 'PERSISTENT)'"},
      {"CREATE TABLE loosetype_readme.i (raw TEXT, ok INT AS (IsDate(raw)) VIRTUAL, INDEX (ok))",
       "cannot be used in the GENERATED ALWAYS AS clause",
       "Expression of generated column 'ok' contains a disallowed function: IsDate."},
      {"ALTER TABLE loosetype_readme.v ADD INDEX (ok)",
       "cannot be used in the GENERATED ALWAYS AS clause", NOT_ASKED},
      {"CREATE TABLE loosetype_readme.f (raw VARCHAR(20), INDEX ((IsDate(raw))))",
       "syntax to use near '(IsDate(raw))))'",
       "Expression of functional index 'functional_index' contains a disallowed function."},
      {"CREATE TABLE loosetype_readme.c (raw TEXT, CHECK (IsDate(raw)))",
       "cannot be used in the CHECK clause",
       "An expression of non-boolean type specified to a check constraint"},
      {"CREATE TABLE loosetype_readme.b (raw TEXT, CHECK (IsDate(raw) = 1))",
       "cannot be used in the CHECK clause",
       "An expression of a check constraint 'b_chk_1' contains disallowed function: IsDate."},
      {"CREATE TABLE loosetype_readme.h (raw TEXT) PARTITION BY HASH (IsDate(raw)) PARTITIONS 2",
       "Constant, random or timezone-dependent expressions in (sub)partitioning function are not "
       "allowed",
       "Constant, random or timezone-dependent expressions in (sub)partitioning function are not "
       "allowed"},
  };
  const bool mysql = isMySql(sql);
  for (const auto &c : cases) {
    const char *refusal = mysql ? c.mysql : c.mariadb;
    if (refusal == NOT_ASKED) continue;
    const std::optional<std::string> failure = sql.failure(c.statement);
    if (refusal == TAKEN) {
      EXPECT_EQ(failure, std::nullopt) << c.statement;
    } else {
      ASSERT_TRUE(failure.has_value()) << c.statement;
      EXPECT_NE(failure->find(refusal), std::string::npos) << *failure;
    }
  }
}

// MariaDB refuses a stored function of a registered name; MySQL makes it, and
// a bare call still reaches the loadable one.
TEST_F(WhereAllowed, AStoredFunctionOfARegisteredName) {
  const char *const create =
      "CREATE FUNCTION loosetype_readme.IsDate(x INT) RETURNS INT DETERMINISTIC RETURN 42";
  if (!isMySql(sql)) {
    EXPECT_EQ(sql.failure(create), "Function 'IsDate' already exists");
    return;
  }
  sql.query(create);
  auto warning = sql.record("SHOW WARNINGS");
  EXPECT_EQ(warning["Code"], "4084");
  EXPECT_NE(warning["Message"]->find("same name as a loadable function"), std::string::npos);
  sql.query("USE loosetype_readme");
  EXPECT_EQ(sql.value("SELECT CONCAT(IsDate('2023-12-25'), ' ', loosetype_readme.IsDate(5))"),
            "1 42");
  sql.query("DROP FUNCTION loosetype_readme.IsDate");
  EXPECT_EQ(sql.value("SELECT IsDate('2023-12-25')"), "1");
}

TEST_F(WhereAllowed, ATriggerStandsInForACheck) {
  sql.query(
      "DROP TABLE IF EXISTS loosetype_readme.orders;"
      "CREATE TABLE loosetype_readme.orders (raw_date VARCHAR(20));"
      "CREATE TRIGGER loosetype_readme.orders_insert BEFORE INSERT ON loosetype_readme.orders"
      " FOR EACH ROW IF NOT IsDate(NEW.raw_date) THEN"
      "  SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'raw_date is not a date'; END IF;"
      "CREATE TRIGGER loosetype_readme.orders_update BEFORE UPDATE ON loosetype_readme.orders"
      " FOR EACH ROW IF NOT IsDate(NEW.raw_date) THEN"
      "  SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'raw_date is not a date'; END IF;");
  EXPECT_EQ(sql.failure("INSERT INTO loosetype_readme.orders VALUES ('2023-12-25')"), std::nullopt);
  EXPECT_EQ(sql.failure("INSERT INTO loosetype_readme.orders VALUES ('2023-02-29')"),
            "raw_date is not a date");
  EXPECT_EQ(sql.failure("UPDATE loosetype_readme.orders SET raw_date = 'soon'"),
            "raw_date is not a date");
  EXPECT_EQ(sql.value("SELECT GROUP_CONCAT(raw_date) FROM loosetype_readme.orders"), "2023-12-25");
}

// As CREATE TABLE ... AS SELECT makes the columns: MariaDB's BIGINT, MySQL's INT.
// The integer's display width is no part of its type, and MariaDB's has
// changed between releases of 10.11 (the initialisers' max_length of 1 on
// 10.11.18, 20 on 10.11.19), so the type is read without it.
TEST_F(WhereAllowed, AnswersAreIntegersAndBinaryText) {
  sql.query(
      "DROP TABLE IF EXISTS loosetype_readme.types;"
      "CREATE TABLE loosetype_readme.types AS"
      " SELECT IsDate('x') AS a, IsNumeric('x') AS b, ymdToDate(23, 1, 5) AS c");
  EXPECT_EQ(sql.value("SELECT GROUP_CONCAT(COLUMN_NAME, ' ',"
                      " IF(DATA_TYPE LIKE '%int', DATA_TYPE, COLUMN_TYPE), ' ', IS_NULLABLE, ' ',"
                      " IFNULL(COLUMN_DEFAULT, '-') ORDER BY COLUMN_NAME)"
                      " FROM information_schema.COLUMNS"
                      " WHERE TABLE_SCHEMA = 'loosetype_readme' AND TABLE_NAME = 'types'"),
            isMySql(sql) ? "a int NO 0,b int NO 0,c varbinary(10) YES -"
                         : "a bigint NO -,b bigint NO -,c varbinary(10) YES NULL");
  // Binary text has no letter case; converted, it has the connection's.
  EXPECT_EQ(sql.value("SELECT CONCAT_WS(' ', CHARSET(ymdToDate(23, 1, 5)),"
                      " LOWER(CONCAT('A', ymdToDate(23, 1, 5))),"
                      " LOWER(CONCAT('A', CONVERT(ymdToDate(23, 1, 5) USING utf8mb4))),"
                      " CAST(ymdToDate(23, 1, 5) AS DATE))"),
            "binary A2023-01-05 a2023-01-05 2023-01-05");
}

// The server's process environment, one variable a line, each after a line
// break (the first too: the order is the starting shell's).
std::string serverEnvironment() {
  std::ifstream pid(std::string(std::getenv("LOOSETYPE_SERVER_DIR")) + "/mysqld.pid");
  std::string id;
  pid >> id;
  std::ifstream environ("/proc/" + id + "/environ");
  std::stringstream text;
  text << environ.rdbuf();
  std::string lines = "\n" + text.str();
  for (char &c : lines)
    if (c == '\0') c = '\n';
  return lines;
}

TEST_F(WhereAllowed, TheDecimalPointIsThePointInACommaLocalesServer) {
  // The locale exists here and reads a comma, and the server was started in it.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  EXPECT_EQ(*std::localeconv()->decimal_point, ',');
  std::setlocale(LC_ALL, "C");
  EXPECT_NE(serverEnvironment().find("\nLC_ALL=de_DE.UTF-8\n"), std::string::npos);
  EXPECT_EQ(sql.value("SELECT CONCAT(IsNumeric('1,5'), IsNumeric('1.5'))"), "01");
}

TEST_F(WhereAllowed, TheUpdateExampleHoldsUnderStrictMode) {
  sql.query(
      "DROP TABLE IF EXISTS loosetype_readme.imports;"
      "CREATE TABLE loosetype_readme.imports"
      " (id INT, y VARCHAR(4), m VARCHAR(2), d VARCHAR(2), day DATE);"
      "INSERT INTO loosetype_readme.imports (id, y, m, d) VALUES"
      " (1, '2023', '12', '25'), (2, '2023', '02', '29'), (3, 'x', '1', '1'), (4, '23', '1', '5')");
  ASSERT_NE(sql.value("SELECT @@sql_mode")->find("STRICT_TRANS_TABLES"), std::string::npos);
  const std::optional<std::string> loose = sql.failure(
      "UPDATE loosetype_readme.imports SET day = ymdToDate(y, m, d) WHERE IsNumeric(y)");
  ASSERT_TRUE(loose.has_value());
  EXPECT_NE(loose->find("Incorrect date value: '2023-02-29'"), std::string::npos) << *loose;
  sql.query(
      "UPDATE loosetype_readme.imports SET day = ymdToDate(y, m, d)"
      " WHERE IsDate(ymdToDate(y, m, d))");
  EXPECT_EQ(sql.value("SELECT GROUP_CONCAT(id, ' ', IFNULL(day, '-') ORDER BY id)"
                      " FROM loosetype_readme.imports"),
            "1 2023-12-25,2 -,3 -,4 2023-01-05");
}

TEST_F(WhereAllowed, TheLoadingRecipesFillDecimalAndDoubleColumnsUnderStrictMode) {
  sql.query(
      "DROP TABLE IF EXISTS loosetype_readme.raw;"
      "CREATE TABLE loosetype_readme.raw (raw VARCHAR(40));"
      "INSERT INTO loosetype_readme.raw VALUES ('123'), (' -1.5e3 '), ('+.5'), ('1.'), ('1e5'),"
      " ('1.005'), ('99999999.99'), ('99999999.996'), ('100000000'), ('inf'), ('-INF'), ('nan'),"
      " ('infinity'), ('1e999'), ('-1e309'), ('1e308'), ('1e-999'), ('1e99'), ('-2.5E-07'),"
      " ('0x1A'), ('1,5'), ('  12  '), (CONCAT(CHAR(9), '7', CHAR(10))), ('.'), ('abc'), ('');"
      "DROP TABLE IF EXISTS loosetype_readme.amounts;"
      "CREATE TABLE loosetype_readme.amounts (v DECIMAL(10,2));"
      "DROP TABLE IF EXISTS loosetype_readme.measures;"
      "CREATE TABLE loosetype_readme.measures (v DOUBLE)");
  // DECIMAL refuses 1e999 as out of range on MariaDB, as no decimal on MySQL.
  EXPECT_NE(sql.failure("INSERT INTO loosetype_readme.amounts VALUES ('1e999')")
                ->find(isMySql(sql) ? "Incorrect decimal value: '1e999'" : "Out of range value"),
            std::string::npos);
  // IsNumeric counts what neither column takes.
  for (const char *refused : {"inf", "nan", "1e999"}) {
    EXPECT_EQ(sql.value(std::string("SELECT IsNumeric('") + refused + "')"), "1");
    EXPECT_TRUE(
        sql.failure(std::string("INSERT INTO loosetype_readme.amounts VALUES ('") + refused + "')")
            .has_value());
    EXPECT_TRUE(
        sql.failure(std::string("INSERT INTO loosetype_readme.measures VALUES ('") + refused + "')")
            .has_value());
  }
  sql.query(
      "INSERT INTO loosetype_readme.amounts (v) SELECT raw FROM loosetype_readme.raw"
      " WHERE IsNumeric(raw)"
      " AND raw REGEXP '^[[:space:]]*[-+]?[0-9]{0,8}([.][0-9]{0,2})?[[:space:]]*$'");
  sql.query(
      "INSERT INTO loosetype_readme.measures (v) SELECT raw FROM loosetype_readme.raw"
      " WHERE IsNumeric(raw) AND raw NOT REGEXP '[iInN]|[eE][-+]?[0-9]{3}'");
  EXPECT_EQ(
      sql.value("SELECT GROUP_CONCAT(v ORDER BY v SEPARATOR ' ') FROM loosetype_readme.amounts"),
      "0.50 1.00 7.00 12.00 123.00 99999999.99");
  EXPECT_EQ(
      sql.value("SELECT GROUP_CONCAT(v ORDER BY v SEPARATOR ' ') FROM loosetype_readme.measures"),
      "-1500 -0.00000025 0.5 1 1.005 7 12 123 100000 99999999.99 99999999.996 100000000 1e99");
}

// The recipe of docs/recipes.md: the DATE that IsDate reads in a text it accepts.
const char *const AS_DATE =
    "SELECT raw, CAST(CASE"
    "    WHEN t REGEXP '^[0-9]{8}$' THEN ymdToDate(LEFT(t, 4), MID(t, 5, 2), RIGHT(t, 2))"
    "    WHEN t REGEXP '^[0-9]{6}$' THEN ymdToDate(LEFT(t, 2), MID(t, 3, 2), RIGHT(t, 2))"
    "    WHEN CAST(SUBSTRING_INDEX(t, '-', 1) AS UNSIGNED) > 999"
    "      THEN ymdToDate(CAST(SUBSTRING_INDEX(t, '-', 1) AS UNSIGNED),"
    "                     CAST(SUBSTRING_INDEX(SUBSTRING_INDEX(t, '-', 2), '-', -1) AS UNSIGNED),"
    "                     CAST(SUBSTRING_INDEX(t, '-', -1) AS UNSIGNED))"
    "    ELSE ymdToDate(CAST(SUBSTRING_INDEX(t, '-', -1) AS UNSIGNED),"
    "                   CAST(SUBSTRING_INDEX(t, '-', 1) AS UNSIGNED),"
    "                   CAST(SUBSTRING_INDEX(SUBSTRING_INDEX(t, '-', 2), '-', -1) AS UNSIGNED))"
    "  END AS DATE) AS day"
    " FROM (SELECT raw, REGEXP_REPLACE(REGEXP_REPLACE(raw, '^[[:space:]]+|[[:space:]]+$', ''),"
    "                                  '[./]', '-') AS t"
    "       FROM loosetype_readme.dates WHERE IsDate(raw)) AS accepted";

TEST_F(WhereAllowed, TheDateRecipeReadsEveryFormAsIsDateDoes) {
  const struct {
    const char *text, *day;
  } cases[] = {
      {"2023-12-25", "2023-12-25"}, {"2023/12-25", "2023-12-25"}, {"2023.1.5", "2023-01-05"},
      {"12/25/23", "2023-12-25"},   {"1-2-3", "2003-01-02"},      {"1/2/2003", "2003-01-02"},
      {"12.25.2023", "2023-12-25"}, {"12/5/7", "2007-12-05"},     {"2/29/00", "2000-02-29"},
      {"1-1-40", "2040-01-01"},     {"1-1-41", "1941-01-01"},     {"1-1-999", "2899-01-01"},
      {"1/1/1753", "1753-01-01"},   {"12/31/9999", "9999-12-31"}, {"20231225", "2023-12-25"},
      {"231225", "2023-12-25"},     {"410101", "1941-01-01"},     {"  7/4/76 ", "1976-07-04"},
  };
  sql.query(
      "DROP TABLE IF EXISTS loosetype_readme.dates;"
      "CREATE TABLE loosetype_readme.dates (raw VARCHAR(40))");
  for (const auto &c : cases)
    sql.query(std::string("INSERT INTO loosetype_readme.dates VALUES ('") + c.text + "')");
  sql.query("INSERT INTO loosetype_readme.dates VALUES (CONCAT(CHAR(9), '7/4/76', CHAR(10)))");
  const std::vector<Row> rows = sql.query(std::string(AS_DATE) + " ORDER BY raw");
  ASSERT_EQ(rows.size(), std::size(cases) + 1) << "IsDate accepts every text";
  for (const Row &row : rows) {
    std::string expected = "1976-07-04";  // the text with a tab and a newline
    for (const auto &c : cases)
      if (row[0] == c.text) expected = c.day;
    EXPECT_EQ(row[1], expected) << *row[0];
  }
  // A DATE column reads some of them otherwise.
  EXPECT_EQ(sql.value("SELECT CONCAT_WS(' ', CAST('1-2-3' AS DATE), CAST('12/5/7' AS DATE),"
                      " CAST('410101' AS DATE), IFNULL(CAST('12/25/23' AS DATE), 'NULL'))"),
            "0001-02-03 2012-05-07 2041-01-01 NULL");
}

}  // namespace
