// SPDX-License-Identifier: Apache-2.0
// Upgrading the library under a running server, as the README says: a new
// file renamed over the old one while objects use the functions and a
// connection holds them open. The server keeps answering with the code it
// has loaded, crashes nothing, needs no re-registration, and answers with the
// new code once it loads the library again: after a restart, or, once no
// client is connected and no table is open, after an uninstall and install,
// which refuse while the connection is there. The new build is a variant
// whose answers tell it apart.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/client.h"
#include "tests/support/functions.h"

namespace {

using namespace loosetype::test;

// The answers of each function's sample call (tests/support/functions.h)
// and of the view's rows: the library's, then the variant's, whose numbers
// are 7 and texts 'variant'.
std::string variantAnswers() {
  std::string answers;
  for (const Function &f : FUNCTIONS) answers += f.returns == Returns::STRING ? "variant " : "7 ";
  return answers;
}
const std::string REAL = sampleAnswers() + " 1,0";
const std::string VARIANT = variantAnswers() + "7,7";
// On MariaDB, then the virtual column's rows and a new row's two defaults.
const char *const REAL_IN_TABLES = " 1,0 1 2023-01-05";
const char *const VARIANT_IN_TABLES = " 7,7 7 variant";

const std::string kind =
    std::getenv("LOOSETYPE_SERVER_KIND") ? std::getenv("LOOSETYPE_SERVER_KIND") : "mariadb";
const bool onMySql = mySqlKind();

// The library to upgrade from: the one built as the server's own
// distribution builds it, where the run names one.
std::string library() {
  const char *own = std::getenv("LOOSETYPE_UPGRADE_LIBRARY");
  return own != nullptr ? own : LOOSETYPE_LIBRARY;
}

std::string expected(bool variant) {
  if (onMySql) return variant ? VARIANT : REAL;
  return (variant ? VARIANT : REAL) + (variant ? VARIANT_IN_TABLES : REAL_IN_TABLES);
}

// Puts a library into the plugin directory as loosetype.so the way the
// project's installs do: a new file, renamed over the old one.
void putInPlace(const std::string &from_path, const std::string &plugins) {
  const std::string staged = plugins + "/.loosetype.so.new";
  {
    std::ifstream from(from_path, std::ios::binary);
    std::ofstream to(staged, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(from && to) << from_path << " -> " << staged;
    to << from.rdbuf();
  }
  ASSERT_EQ(std::rename(staged.c_str(), (plugins + "/loosetype.so").c_str()), 0);
}

// What each kind of object answers, space-separated (see REAL).
std::string answers(Connection &sql) {
  std::string select = "SELECT CONCAT_WS(' ', " + sampleCalls() +
                       ", (SELECT GROUP_CONCAT(v ORDER BY raw) FROM loosetype_upgrade.vw)";
  if (!onMySql) {
    sql.query(
        "DELETE FROM loosetype_upgrade.d; INSERT INTO loosetype_upgrade.d (raw) VALUES ('x')");
    select +=
        ", (SELECT GROUP_CONCAT(v ORDER BY raw) FROM loosetype_upgrade.t),"
        " (SELECT CONCAT_WS(' ', n, s) FROM loosetype_upgrade.d)";
  }
  return sql.value(select + ")").value_or("NULL");
}

// The inodes of the copies of loosetype.so that the server has mapped, read
// from its /proc maps: a renamed-over copy stays mapped as "(deleted)" while
// the server holds it.
std::set<std::string> mappedLibraries() {
  std::ifstream pid_file(std::string(std::getenv("LOOSETYPE_SERVER_DIR")) + "/mysqld.pid");
  std::string pid;
  pid_file >> pid;
  std::ifstream maps("/proc/" + pid + "/maps");
  std::set<std::string> inodes;
  std::string address, perms, offset, device, inode, path;
  while (maps >> address >> perms >> offset >> device >> inode && std::getline(maps, path))
    if (path.find("/loosetype.so") != std::string::npos) inodes.insert(inode);
  return inodes;
}

// The inode of the file now in place.
std::string inodeInPlace(const std::string &plugins) {
  struct stat file {};
  return stat((plugins + "/loosetype.so").c_str(), &file) == 0 ? std::to_string(file.st_ino) : "";
}

// Stops the private server and starts it again on the same folder.
void restartServer(const std::string &plugins) {
  const std::string server = std::string(LOOSETYPE_SOURCE_DIR) + "/scripts/server.sh";
  const std::string dir = std::getenv("LOOSETYPE_SERVER_DIR");
  ASSERT_EQ(std::system((server + " stop '" + dir + "'").c_str()), 0);
  ASSERT_EQ(std::system((server + " start " + kind + " '" + dir + "' '" + plugins + "'").c_str()),
            0);
}

TEST(Upgrade, ARenamedLibraryCrashesNothingAndLoadsOnRestartOrReinstall) {
  std::string plugins;
  {
    Connection sql;
    plugins = sql.value("SELECT @@plugin_dir").value();
    putInPlace(library(), plugins);
    prepareServer(sql);
    sql.query("DROP DATABASE IF EXISTS loosetype_upgrade; CREATE DATABASE loosetype_upgrade");
    // MySQL takes the functions in no generated column or DEFAULT (errors
    // 3763 and 3770), so there the table holds plain text.
    if (onMySql) {
      sql.query("CREATE TABLE loosetype_upgrade.t (raw VARCHAR(20))");
    } else {
      sql.query(
          "CREATE TABLE loosetype_upgrade.t (raw VARCHAR(20), v INT AS (IsDate(raw)) VIRTUAL);"
          "CREATE TABLE loosetype_upgrade.d (raw VARCHAR(20), n INT DEFAULT (IsNumeric('12')),"
          "  s VARCHAR(10) DEFAULT (ymdToDate(23, 1, 5)))");
    }
    sql.query(
        "INSERT INTO loosetype_upgrade.t (raw) VALUES ('2023-12-25'), ('nope');"
        "CREATE VIEW loosetype_upgrade.vw AS SELECT raw, IsDate(raw) AS v FROM "
        "loosetype_upgrade.t");
    ASSERT_EQ(answers(sql), expected(false));
    const std::string first = inodeInPlace(plugins);
    ASSERT_EQ(mappedLibraries().count(first), 1u) << "the server's maps name the loaded library";

    // A connection holds the table open through the whole upgrade. On MySQL
    // that table holds no call, so the connection also holds a prepared
    // statement: the one object MySQL keeps that calls a function between
    // executions, the nearest to MariaDB's open table with a virtual column.
    Connection holder;
    holder.query("HANDLER loosetype_upgrade.t OPEN");
    holder.query("PREPARE held FROM 'SELECT IsDate(''2023-12-25'')'");
    ASSERT_EQ(holder.value("EXECUTE held"), "1");
    putInPlace(LOOSETYPE_VARIANT, plugins);
    EXPECT_EQ(answers(sql), expected(false))
        << "the loaded code answers until the server loads the file";
    // MySQL's FLUSH TABLES waits for a table another session holds open
    // with HANDLER ("Waiting for table flush"), where MariaDB's closes it.
    if (!onMySql) {
      sql.query("FLUSH TABLES");
      EXPECT_EQ(answers(sql), expected(false)) << "FLUSH TABLES does not load the new file";
    }
    // The view (and on MariaDB the tables) use the functions, so the
    // uninstall refuses until told to go on; then the holder may hold them,
    // so it refuses still. Sent as one batch, a run stops at its refusal,
    // before MySQL's script takes its session out of read-only, so each runs
    // in a session of its own.
    for (bool anyway : {false, true}) {
      Connection dba;
      if (anyway) dba.query("SET @loosetype_uninstall_anyway = 1");
      const std::optional<std::string> refusal = dba.failure(sqlScript(uninstallScript()));
      ASSERT_TRUE(refusal.has_value());
      EXPECT_NE(refusal->find(anyway ? "loosetype: not uninstalled: sessions "
                                     : "loosetype: not uninstalled: the functions are used by "),
                std::string::npos)
          << *refusal;
    }
    EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
    EXPECT_EQ(holder.value("EXECUTE held"), "1");
    EXPECT_EQ(answers(sql), expected(false));
  }
  restartServer(plugins);
  {
    Connection sql;
    EXPECT_EQ(answers(sql), expected(true))
        << "a restart loads the new file, with no re-registration";

    // With no table open, an uninstall and install load the file too.
    putInPlace(library(), plugins);
    sql.query("FLUSH TABLES");
    uninstallAlone(sql, true);
    sql.query(sqlScript("install.sql"));
    EXPECT_EQ(answers(sql), expected(false));
    sql.query("DROP DATABASE loosetype_upgrade");
  }
  const std::string log = serverLog();
  EXPECT_EQ(log.find("got signal"), std::string::npos) << log;
  EXPECT_EQ(log.find("crash recovery"), std::string::npos) << log;
}

}  // namespace
