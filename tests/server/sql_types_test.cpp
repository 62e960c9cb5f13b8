// SPDX-License-Identifier: Apache-2.0
// The functions as SQL sees them: registered with sql/install.sql, called on
// the server's own argument types, refused with the wrong argument count, and
// removed with sql/uninstall.sql.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/client.h"

namespace {

using loosetype::test::ALL_FUNCTIONS;
using loosetype::test::Connection;
using loosetype::test::isMySql;
using loosetype::test::prepareServer;
using loosetype::test::registered;
using loosetype::test::sqlScript;
using loosetype::test::uninstallAlone;
using loosetype::test::uninstallScript;
using loosetype::test::UNTIL_ALONE;

class SqlTypes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Connection c;
    prepareServer(c);
    c.query(
        "DROP TABLE IF EXISTS loosetype_test.typed;"
        "CREATE TABLE loosetype_test.typed ("
        "  d DATE, dt DATETIME, dec_ DECIMAL(10,2), dbl DOUBLE, i BIGINT, s VARCHAR(40));"
        "INSERT INTO loosetype_test.typed VALUES"
        "  ('2023-12-25', '2023-12-25 10:30:00', 12.5, 2.5, 20231225, ' 12/25/23 ');");
  }
  Connection sql;
};

struct Case {
  const char *expression;
  std::optional<std::string> answer;
};

TEST_F(SqlTypes, AnswersForTheServersArgumentTypes) {
  const std::nullopt_t NULL_ = std::nullopt;
  const Case cases[] = {
      // Text literals and integers.
      {"IsDate('2023-12-25')", "1"},
      {"IsDate('12/25/23')", "1"},
      {"IsDate('2023-02-29')", "0"},
      {"IsDate(20231225)", "1"},
      {"IsDate(2023122)", "0"},
      {"IsNumeric(' -1.5e3 ')", "1"},
      {"IsNumeric('0x1A')", "0"},
      {"IsNumeric(42)", "1"},
      {"ymdToDate(2023, 12, 25)", "2023-12-25"},
      {"ymdToDate('23', '1', '5')", "2023-01-05"},
      {"ymdToDate(' 23 ', ' 12', '12 ')", "2023-12-12"},
      // Exact numbers arrive as DECIMAL, floating point as REAL.
      {"IsNumeric(12.5)", "1"},
      {"IsNumeric(1e3)", "1"},
      {"IsDate(20231225.0)", "0"},
      {"IsDate(2.0231225e7)", "0"},
      {"ymdToDate(2023.0, 1, 1)", NULL_},
      {"ymdToDate(2023, 1e0, 1)", NULL_},
      // NULL.
      {"IsDate(NULL)", "0"},
      {"IsNumeric(NULL)", "0"},
      {"ymdToDate(2023, NULL, 1)", NULL_},
      // Columns, and expressions on them.
      {"IsDate(d) FROM loosetype_test.typed", "1"},
      {"IsDate(dt) FROM loosetype_test.typed", "0"},  // a time is no date
      {"IsDate(DATE(dt)) FROM loosetype_test.typed", "1"},
      {"IsDate(s) FROM loosetype_test.typed", "1"},
      {"IsDate(i) FROM loosetype_test.typed", "1"},
      {"IsDate(dbl) FROM loosetype_test.typed", "0"},
      {"IsNumeric(dec_) FROM loosetype_test.typed", "1"},
      {"IsNumeric(dbl) FROM loosetype_test.typed", "1"},
      {"IsNumeric(d) FROM loosetype_test.typed", "0"},
      {"IsNumeric(s) FROM loosetype_test.typed", "0"},
      {"ymdToDate(YEAR(d), MONTH(d), DAY(d)) FROM loosetype_test.typed", "2023-12-25"},
      {"ymdToDate(YEAR(dt) % 100, MONTH(dt), 1) FROM loosetype_test.typed", "2023-12-01"},
      {"ymdToDate(dec_, 1, 1) FROM loosetype_test.typed", NULL_},
      // A BIGINT wider than a year is not cut into one.
      {"ymdToDate(i, 1, 1) FROM loosetype_test.typed", NULL_},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sql.value(std::string("SELECT ") + c.expression), c.answer) << c.expression;
}

// Every text argument's content must fit its window: what follows it, zero
// bytes and the wide character sets that bring them, and integers too wide for
// their place.
TEST_F(SqlTypes, AnswersRestOnlyOnWhatWasRead) {
  const std::nullopt_t NULL_ = std::nullopt;
  const Case cases[] = {
      {"IsDate(CONCAT('2023-12-25', REPEAT(' ', 21), 'not a date'))", "0"},
      {"IsDate(CONCAT('2023-12-25', REPEAT(' ', 30)))", "1"},
      {"IsDate(CONCAT('2023-12-25', CHAR(0), 'junk'))", "0"},
      {"IsDate(CONCAT('2023-12-25', CHAR(0)))", "0"},
      {"IsDate(CONCAT(' ', CHAR(0), ' 2023-12-25'))", "0"},
      {"IsDate(CONCAT('2023-12-25', REPEAT(' ', 25), CHAR(0)))", "0"},
      {"IsNumeric(CONCAT(REPEAT('1', 31), 'abc'))", "0"},
      {"IsNumeric(CONCAT(REPEAT('1', 30), ' words'))", "0"},
      {"IsNumeric(REPEAT('1', 40))", "0"},
      {"IsNumeric(CONCAT(REPEAT('1', 30), 'e5'))", "0"},
      {"IsNumeric(CONCAT(REPEAT('1', 31), REPEAT(' ', 9)))", "1"},
      {"IsNumeric(CONCAT(REPEAT(' ', 31), '12'))", "1"},
      {"ymdToDate('20231', '12', '25')", NULL_},
      {"ymdToDate('2023.5', 1, 1)", NULL_},
      {"ymdToDate('10000', 1, 1)", NULL_},
      {"ymdToDate('-5000', 1, 1)", NULL_},
      {"ymdToDate(2023, '123', 5)", NULL_},
      {"ymdToDate(CONCAT('20', CHAR(0), '23'), 1, 1)", NULL_},
      {"ymdToDate(2023, CONCAT('1', CHAR(0)), 5)", NULL_},
      {"ymdToDate('2023 ', ' 1', '5 ')", "2023-01-05"},
      {"ymdToDate(12345, 1, 1)", NULL_},
      {"ymdToDate(-5000, 1, 1)", NULL_},
      {"ymdToDate(2023, 100, 5)", NULL_},
      {"ymdToDate(2023, -10, 1)", NULL_},
      {"ymdToDate(2023, -9, 1)", "2023--9-01"},
      {"ymdToDate(-2001, 1, 1)", "-1-01-01"},
      {"ymdToDate(9223372036854775807, 1, 1)", NULL_},
      {"ymdToDate(2023, 1, -9223372036854775808)", NULL_},
      // The server hands over the bytes: wide character sets hold zero bytes.
      {"ymdToDate(LEFT(CONVERT('2023-12-25' USING utf16le), 4), 1, 1)", NULL_},
      {"IsDate(CONVERT('2023-12-25' USING utf16))", "0"},
      {"IsNumeric(CONVERT('12' USING ucs2))", "0"},
      {"IsDate(CONVERT(CONVERT('2023-12-25' USING utf32) USING utf8mb4))", "1"},
      // BINARY(n) pads with zero bytes.
      {"IsDate(CAST('2023-12-25' AS BINARY(12)))", "0"},
      {"IsDate(TRIM(TRAILING CHAR(0) FROM CAST('2023-12-25' AS BINARY(12))))", "1"},
      // A first field of four digits is the year as written.
      {"IsDate('0001-01-01')", "0"},
      {"IsDate(CAST('0012-05-06' AS DATE))", "0"},
      {"IsDate('00002023-12-25')", "1"},
      {"IsDate('012/25/23')", "1"},
      {"IsDate('12/25/0023')", "1"},
      {"ymdToDate('0012', 5, 6)", "2012-05-06"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sql.value(std::string("SELECT ") + c.expression), c.answer) << c.expression;
}

// Other column types arrive as integers or as text, on MariaDB and MySQL alike.
TEST_F(SqlTypes, OtherColumnTypesArriveAsIntegersOrText) {
  sql.query(
      "DROP TABLE IF EXISTS loosetype_test.other;"
      "CREATE TABLE loosetype_test.other (b BIT(32), y YEAR, j JSON, e ENUM('2023-12-25', 'x'),"
      " st SET('1', '2'), t TIME);"
      "INSERT INTO loosetype_test.other VALUES"
      " (20231225, 2023, '\"2023-12-25\"', '2023-12-25', '1,2', '10:00:00')");
  const Case cases[] = {
      {"IsDate(b)", "1"},  // BIT and YEAR as the integers they hold
      {"IsNumeric(y)", "1"},
      {"ymdToDate(y, 1, 1)", "2023-01-01"},
      {"IsDate(j)", "0"},  // JSON as its text, quotes and all
      {"IsDate(JSON_UNQUOTE(j))", "1"},
      {"IsDate(e)", "1"},  // ENUM, SET and TIME as text
      {"IsNumeric(st)", "0"},
      {"IsNumeric(t)", "0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sql.value(std::string("SELECT ") + c.expression + " FROM loosetype_test.other"),
              c.answer)
        << c.expression;
}

TEST_F(SqlTypes, WrongArgumentCountsFailWithTheInitialisersMessage) {
  const struct {
    const char *call, *message;
  } cases[] = {
      {"IsDate()", "Wrong number of arguments to IsDate."},
      {"IsDate('2023-12-25', 1)", "Wrong number of arguments to IsDate."},
      {"IsNumeric()", "Wrong number of arguments to IsNumeric."},
      {"IsNumeric(1, 2)", "Wrong number of arguments to IsNumeric."},
      {"ymdToDate(2023, 12)", "Wrong number of arguments to ymdToDate."},
      {"ymdToDate(2023, 12, 25, 1)", "Wrong number of arguments to ymdToDate."},
  };
  for (const auto &c : cases) {
    const std::optional<std::string> failure = sql.failure(std::string("SELECT ") + c.call);
    ASSERT_TRUE(failure.has_value()) << c.call;
    EXPECT_NE(failure->find(c.message), std::string::npos) << c.call << ": " << *failure;
  }
  EXPECT_TRUE(sql.alive());
}

TEST_F(SqlTypes, ScriptsInstallAndRemoveAndRunTwice) {
  sql.query(sqlScript("install.sql"));
  EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
  uninstallAlone(sql);
  uninstallAlone(sql);
  EXPECT_EQ(sql.value("SELECT COUNT(*) FROM mysql.func"), "0");
  EXPECT_TRUE(sql.failure("SELECT IsDate('2023-12-25')").has_value());
  sql.query(sqlScript("install.sql"));
  EXPECT_EQ(sql.value("SELECT ymdToDate(23, 1, 5)"), "2023-01-05");
}

// As a DBA runs them: SOURCE in the server's own command-line client, which on
// MySQL 9.7 reads it as a command only when given --commands (server.sh does),
// from a session that waits until it is alone, as the uninstall needs.
TEST(Scripts, TheServersOwnClientSourcesTheScripts) {
  {
    Connection c;
    prepareServer(c);
  }
  const std::string client = "cd " LOOSETYPE_SOURCE_DIR " && " LOOSETYPE_SOURCE_DIR
                             "/scripts/server.sh client \"$LOOSETYPE_SERVER_DIR\" --batch";
  const std::string uninstall =
      "\n" + std::string(UNTIL_ALONE) + ";\nSOURCE sql/" + uninstallScript() + "\nEOF";
  ASSERT_EQ(std::system((client + " <<'EOF'" + uninstall).c_str()), 0);
  Connection sql;
  EXPECT_EQ(sql.value("SELECT COUNT(*) FROM mysql.func"), "0");
  ASSERT_EQ(std::system((client + " <<'EOF'\nSOURCE sql/install.sql\nEOF").c_str()), 0);
  EXPECT_EQ(sql.value("SELECT IsDate('2023-12-25')"), "1");
}

// Replication's statements in the words every server takes: MySQL 9.7 has
// dropped SLAVE from them.
TEST_F(SqlTypes, ReplicaStatementsAreTheOnesEveryServerTakes) {
  EXPECT_EQ(sql.failure("SHOW REPLICA STATUS"), std::nullopt);
  const std::optional<std::string> slave = sql.failure("SHOW SLAVE STATUS");
  if (isMySql(sql)) {
    ASSERT_TRUE(slave.has_value());
    EXPECT_NE(slave->find("syntax to use near 'SLAVE STATUS'"), std::string::npos) << *slave;
  } else {
    EXPECT_EQ(slave, std::nullopt);
  }
}

}  // namespace
