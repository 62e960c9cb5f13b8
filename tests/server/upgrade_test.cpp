// SPDX-License-Identifier: Apache-2.0
// Upgrading the library under a running server, as the README says: a new
// file renamed over the old one while a table with a virtual column, a view
// and a DEFAULT expression use the functions and a table is held open. The
// server keeps answering with the code it has loaded, crashes nothing, needs
// no re-registration, and answers with the new code once it loads the
// library again: after a restart, or after an uninstall and install with no
// table open. The new build is a variant whose answers tell it apart.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/client.h"

namespace {

using namespace loosetype::test;

const char *const REAL = "1 1,0 1,0 1 2023-01-05";  // the library's answers
const char *const VARIANT = "7 7,7 7,7 7 variant";  // the variant's

// Puts a library into the plugin directory as loosetype.so the way the
// project's installs do: a new file, renamed over the old one.
void putInPlace(const std::string &library, const std::string &plugins) {
  const std::string staged = plugins + "/.loosetype.so.new";
  {
    std::ifstream from(library, std::ios::binary);
    std::ofstream to(staged, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(from && to) << library << " -> " << staged;
    to << from.rdbuf();
  }
  ASSERT_EQ(std::rename(staged.c_str(), (plugins + "/loosetype.so").c_str()), 0);
}

// What each kind of object answers, space-separated: a direct call, the
// virtual column's and the view's rows, and a new row's two defaults.
std::string answers(Connection &sql) {
  sql.query("DELETE FROM loosetype_upgrade.d; INSERT INTO loosetype_upgrade.d (raw) VALUES ('x')");
  return sql
      .value(
          "SELECT CONCAT_WS(' ', IsDate('2023-12-25'),"
          " (SELECT GROUP_CONCAT(v ORDER BY raw) FROM loosetype_upgrade.t),"
          " (SELECT GROUP_CONCAT(v ORDER BY raw) FROM loosetype_upgrade.vw),"
          " (SELECT CONCAT_WS(' ', n, s) FROM loosetype_upgrade.d))")
      .value_or("NULL");
}

// Stops the private server and starts it again on the same folder.
void restartServer(const std::string &plugins) {
  const std::string server = std::string(LOOSETYPE_SOURCE_DIR) + "/scripts/server.sh";
  const std::string dir = std::getenv("LOOSETYPE_SERVER_DIR");
  ASSERT_EQ(std::system((server + " stop '" + dir + "'").c_str()), 0);
  ASSERT_EQ(std::system((server + " start '" + dir + "' '" + plugins + "'").c_str()), 0);
}

TEST(Upgrade, ARenamedLibraryCrashesNothingAndLoadsOnRestartOrReinstall) {
  std::string plugins;
  {
    Connection sql;
    plugins = sql.value("SELECT @@plugin_dir").value();
    putInPlace(LOOSETYPE_LIBRARY, plugins);
    sql.query(sqlScript("install.sql"));
    sql.query(
        "CREATE OR REPLACE DATABASE loosetype_upgrade;"
        "CREATE TABLE loosetype_upgrade.t (raw VARCHAR(20), v INT AS (IsDate(raw)) VIRTUAL);"
        "INSERT INTO loosetype_upgrade.t (raw) VALUES ('2023-12-25'), ('nope');"
        "CREATE VIEW loosetype_upgrade.vw AS SELECT raw, IsDate(raw) AS v FROM loosetype_upgrade.t;"
        "CREATE TABLE loosetype_upgrade.d (raw VARCHAR(20), n INT DEFAULT (IsNumeric('12')),"
        "  s VARCHAR(10) DEFAULT (ymdToDate(23, 1, 5)))");
    ASSERT_EQ(answers(sql), REAL);

    // A connection holds the table open through the whole upgrade.
    Connection holder;
    holder.query("HANDLER loosetype_upgrade.t OPEN");
    putInPlace(LOOSETYPE_VARIANT, plugins);
    EXPECT_EQ(answers(sql), REAL) << "the loaded code answers until the server loads the file";
    sql.query("FLUSH TABLES");
    EXPECT_EQ(answers(sql), REAL) << "FLUSH TABLES does not load the new file";
    // The table, the view and the defaults use the functions, so the
    // uninstall refuses until told to go on.
    EXPECT_TRUE(sql.failure(sqlScript("uninstall.sql")).has_value());
    sql.query("SET @loosetype_uninstall_anyway = 1");
    sql.query(sqlScript("uninstall.sql"));
    sql.query(sqlScript("install.sql"));
    EXPECT_EQ(answers(sql), REAL) << "an open table keeps the loaded library through a reinstall";
    EXPECT_TRUE(holder.alive());
  }
  restartServer(plugins);
  {
    Connection sql;
    EXPECT_EQ(answers(sql), VARIANT) << "a restart loads the new file, with no re-registration";

    // With no table open, an uninstall and install load the file too.
    putInPlace(LOOSETYPE_LIBRARY, plugins);
    sql.query("FLUSH TABLES");
    sql.query("SET @loosetype_uninstall_anyway = 1");
    sql.query(sqlScript("uninstall.sql"));
    sql.query(sqlScript("install.sql"));
    EXPECT_EQ(answers(sql), REAL);
    sql.query("DROP DATABASE loosetype_upgrade");
  }
  const std::string log = serverLog();
  EXPECT_EQ(log.find("got signal"), std::string::npos) << log;
  EXPECT_EQ(log.find("crash recovery"), std::string::npos) << log;
}

}  // namespace
