// SPDX-License-Identifier: Apache-2.0
// The install scripts touch only the loadable functions and never change one
// that is in use: a user's stored functions IsDate and IsNumeric survive
// install, re-install, uninstall and re-uninstall, with their database
// current and with none; install keeps a registration it did not make and
// says so; uninstall drops nothing while objects or running statements use
// the functions, even when the client goes on past errors; and an account
// with exactly the privileges the README names runs the scripts, while one
// with a privilege less cannot. Each server runs its own uninstall script.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/client.h"

namespace {

using namespace loosetype::test;

// The user's stored functions, called by their full names: "42 43" while
// both are there with their bodies, else the server's message.
std::string stored(Connection &sql) {
  const std::string call =
      "SELECT CONCAT_WS(' ', loosetype_shop.IsDate('x'), loosetype_shop.IsNumeric('x'))";
  if (const std::optional<std::string> failure = sql.failure(call)) return *failure;
  return sql.value(call).value_or("NULL");
}

// Sets the session's override of uninstall.sql's check for objects.
const char *const ANYWAY = "SET @loosetype_uninstall_anyway = 1";

class InstallScripts : public ::testing::Test {
 protected:
  static std::string uninstall() {
    Connection c;
    return uninstallScript(c);
  }
  // A stored function can take a loadable function's name only while no
  // loadable function holds it: the user made theirs before installing.
  void SetUp() override {
    Connection c;
    c.query(ANYWAY);
    c.query(sqlScript(uninstall()));
    c.query(
        "DROP DATABASE IF EXISTS loosetype_shop; CREATE DATABASE loosetype_shop;"
        "CREATE FUNCTION loosetype_shop.IsDate(x TEXT) RETURNS INT DETERMINISTIC RETURN 42;"
        "CREATE FUNCTION loosetype_shop.IsNumeric(x TEXT) RETURNS INT DETERMINISTIC RETURN 43;");
  }
  static void TearDownTestSuite() {
    Connection c;
    c.query("DROP DATABASE IF EXISTS loosetype_shop; DROP USER IF EXISTS loosetype_dba@localhost");
    prepareServer(c);
  }
};

TEST_F(InstallScripts, StoredFunctionsOfTheSameNamesSurviveEveryRun) {
  for (const char *database : {"loosetype_shop", ""}) {
    SCOPED_TRACE(std::string("current database '") + database + "'");
    Connection sql;
    if (*database != '\0') sql.query(std::string("USE ") + database);
    sql.query(sqlScript("install.sql"));
    sql.query(sqlScript("install.sql"));
    EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
    EXPECT_EQ(stored(sql), "42 43");
    // While registered, the plain name calls the loadable function, even in
    // the database of the stored one.
    EXPECT_EQ(sql.value("SELECT IsDate('2023-12-25')"), "1");
    sql.query(sqlScript(uninstall()));
    sql.query(sqlScript(uninstall()));
    EXPECT_EQ(registered(sql), "");
    EXPECT_EQ(stored(sql), "42 43");
    // With nothing registered, a client that goes on past errors drops no
    // stored function of the names either.
    EXPECT_EQ(runScript(uninstall(), std::string("--force ") + database).status, 0);
    EXPECT_EQ(stored(sql), "42 43");
    Connection fresh;  // MySQL's uninstall leaves information_schema current
    if (*database != '\0') {
      fresh.query(std::string("USE ") + database);
      EXPECT_EQ(fresh.value("SELECT IsDate('2023-12-25')"), "42");
    }
  }
}

// Install registers what is missing beside a registration it did not make,
// keeps that one as it is, and ends in an error naming it.
TEST_F(InstallScripts, InstallKeepsAnotherRegistrationAndNamesIt) {
  const struct {
    const char *registration;
    const char *kept;  // the name, and what mysql.func then holds for it
  } cases[] = {
      {"CREATE FUNCTION ymdToDate RETURNS INTEGER SONAME 'loosetype.so'", "ymdToDate 2"},
      {"CREATE FUNCTION IsDate RETURNS STRING SONAME 'loosetype.so'", "IsDate 0"},
  };
  Connection sql;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.registration);
    sql.query(ANYWAY);
    sql.query(sqlScript(uninstall()));
    sql.query(c.registration);
    const std::string name = std::string(c.kept).substr(0, std::string(c.kept).find(' '));
    const ClientRun run = runScript("install.sql");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("loosetype: other registration kept: " + name), std::string::npos)
        << run.output;
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM mysql.func"), "3") << "the others are registered";
    EXPECT_EQ(
        sql.value("SELECT CONCAT(name, ' ', ret) FROM mysql.func WHERE name = '" + name + "'"),
        c.kept);
  }
  sql.query(ANYWAY);
  sql.query(sqlScript(uninstall()));
  EXPECT_EQ(runScript("install.sql").status, 0);
  EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
}

// Each kind of object that can call the functions stops the uninstall, which
// names it and drops nothing, through the command-line client with and
// without --force and with a current database or none; the README's
// override drops the functions all the same. Calls of a stored function of
// the same name, or of a longer name, are no use of the functions. MySQL
// takes the functions in no column.
TEST_F(InstallScripts, UninstallRefusesWhileObjectsUseTheFunctions) {
  const struct {
    const char *create;
    const char *object;  // as the refusal names it; nothing when it is no use
    bool column;         // a column's use, which MySQL refuses to make
  } cases[] = {
      {"CREATE TABLE loosetype_shop.imports (raw TEXT, ok INT AS (IsDate(raw)) VIRTUAL)",
       "loosetype_shop.imports.ok", true},
      {"CREATE TABLE loosetype_shop.amounts (n INT DEFAULT (isnumeric('12')))",
       "loosetype_shop.amounts.n", true},
      {"CREATE VIEW loosetype_shop.days AS SELECT ymdToDate(23, 1, 5) AS day",
       "loosetype_shop.days", false},
      {"CREATE TABLE loosetype_shop.orders (raw TEXT);"
       "CREATE TRIGGER loosetype_shop.orders_date BEFORE INSERT ON loosetype_shop.orders "
       "FOR EACH ROW BEGIN IF NOT IsDate(NEW.raw) THEN SIGNAL SQLSTATE '45000'; END IF; END",
       "loosetype_shop.orders_date", false},
      {"CREATE PROCEDURE loosetype_shop.check_day(d TEXT) SELECT `IsDate` (d)",
       "loosetype_shop.check_day", false},
      {"CREATE EVENT loosetype_shop.nightly ON SCHEDULE EVERY 1 DAY DISABLE "
       "DO SELECT IsNumeric('1')",
       "loosetype_shop.nightly", false},
      {"CREATE VIEW loosetype_shop.own AS SELECT loosetype_shop.IsDate('x') AS a,"
       " `loosetype_shop`.`IsNumeric`('x') AS b",
       nullptr, false},
      {"CREATE FUNCTION loosetype_shop.MyIsDate(x TEXT) RETURNS INT DETERMINISTIC RETURN 1;"
       "CREATE VIEW loosetype_shop.longer AS SELECT loosetype_shop.MyIsDate('x') AS a",
       nullptr, false},
  };
  Connection sql;
  const bool mysql = isMySql(sql);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.create);
    if (c.column && mysql) continue;
    sql.query(
        "DROP DATABASE loosetype_shop; CREATE DATABASE loosetype_shop;"
        "CREATE FUNCTION loosetype_shop.IsDate(x TEXT) RETURNS INT DETERMINISTIC RETURN 42;"
        "CREATE FUNCTION loosetype_shop.IsNumeric(x TEXT) RETURNS INT DETERMINISTIC RETURN 43");
    sql.query(sqlScript("install.sql"));
    sql.query(c.create);
    if (c.object == nullptr) {
      EXPECT_EQ(runScript(uninstall()).status, 0);
      EXPECT_EQ(registered(sql), "");
      continue;
    }
    for (const char *options : {"", "--force", "--force loosetype_shop"}) {
      const ClientRun run = runScript(uninstall(), options);
      EXPECT_NE(run.output.find("loosetype: not uninstalled: the functions are used by " +
                                std::string(c.object)),
                std::string::npos)
          << options << ": " << run.output;
      EXPECT_EQ(registered(sql), ALL_FUNCTIONS) << options;
    }
    EXPECT_EQ(runScript(uninstall(), "--force loosetype_shop", ANYWAY).status, 0);
    EXPECT_EQ(registered(sql), "");
    EXPECT_EQ(stored(sql), "42 43");
  }
}

// A statement that calls the functions, held at a lock while the uninstall
// runs: the uninstall names its session and drops nothing, override or not.
TEST_F(InstallScripts, UninstallRefusesWhileAnotherSessionCallsTheFunctions) {
  Connection holder, caller, sql;
  sql.query(sqlScript("install.sql"));
  holder.query("DO GET_LOCK('loosetype_held', 60)");
  const std::string id = *caller.value("SELECT CONNECTION_ID()");
  std::thread call(
      [&] { caller.query("SELECT IsDate('2023-12-25') + GET_LOCK('loosetype_held', 60)"); });
  for (int tries = 0; tries < 600; ++tries) {  // until the call waits at the lock
    if (sql.value("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id +
                  " AND STATE = 'User lock'") == "1")
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (const char *before : {"", ANYWAY}) {
    const ClientRun run = runScript(uninstall(), "--force", before);
    EXPECT_NE(run.output.find("loosetype: not uninstalled: sessions " + id +
                              " are running statements that call the functions"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
  }
  holder.query("DO RELEASE_LOCK('loosetype_held')");
  call.join();
  EXPECT_EQ(runScript(uninstall()).status, 0);
  EXPECT_EQ(registered(sql), "");
}

// A password of 32 random hex digits, for an account that lives one test.
std::string randomPassword() {
  std::random_device random;
  std::string password;
  for (int i = 0; i < 32; ++i) password += "0123456789abcdef"[random() % 16];
  return password;
}

// Runs a script twice; answers the message of the first failure.
std::optional<std::string> runTwice(Connection &sql, const std::string &script,
                                    const char *before = nullptr) {
  if (before != nullptr) sql.query(before);
  std::optional<std::string> failure = sql.failure(sqlScript(script));
  return failure ? failure : sql.failure(sqlScript(script));
}

TEST_F(InstallScripts, TheReadmesPrivilegesAreEnoughAndEachIsNeeded) {
  const char *const INSTALL =
      "GRANT INSERT ON mysql.* TO loosetype_dba@localhost;"
      "GRANT SELECT ON mysql.func TO loosetype_dba@localhost;";
  // With information_schema current, where MySQL's uninstall drops, a DROP
  // FUNCTION IF EXISTS of a name no longer registered asks for ALTER ROUTINE.
  Connection admin;
  const bool mysql = isMySql(admin);
  const std::string ROUTINES =
      mysql ? "GRANT ALTER ROUTINE ON *.* TO loosetype_dba@localhost;" : "";
  const std::string UNINSTALL =
      "GRANT DELETE ON mysql.* TO loosetype_dba@localhost;"
      "GRANT SELECT, SHOW VIEW, TRIGGER, EVENT, PROCESS ON *.* TO loosetype_dba@localhost;" +
      ROUTINES;
  const std::string BOTH = std::string(INSTALL) + UNINSTALL;
  const char *const SEE_ALL = "loosetype: not uninstalled: the account cannot see every object";
  const struct {
    std::string grants;
    bool install;         // else registered beforehand, only uninstalled
    bool uninstall;       // else installed only
    const char *before;   // run before the uninstall, in its session
    const char *failure;  // nothing when every run succeeds
  } cases[] = {
      {BOTH, true, true, nullptr, nullptr},
      {INSTALL, true, false, nullptr, nullptr},
      {"GRANT INSERT ON mysql.* TO loosetype_dba@localhost", true, false, nullptr,
       "SELECT command denied to user 'loosetype_dba'@'localhost' for table"},
      {"GRANT INSERT ON mysql.func TO loosetype_dba@localhost;"
       "GRANT SELECT ON mysql.func TO loosetype_dba@localhost",
       true, false, nullptr,
       "Access denied for user 'loosetype_dba'@'localhost' to database 'mysql'"},
      {UNINSTALL, false, true, nullptr, nullptr},
      {"GRANT DELETE ON mysql.* TO loosetype_dba@localhost;"
       "GRANT SELECT, SHOW VIEW, TRIGGER, EVENT ON *.* TO loosetype_dba@localhost;",
       false, true, nullptr, SEE_ALL},
      {"GRANT DELETE ON mysql.* TO loosetype_dba@localhost;"
       "GRANT SELECT, SHOW VIEW, TRIGGER, PROCESS ON *.* TO loosetype_dba@localhost;",
       false, true, nullptr, SEE_ALL},
      // Once the DBA has decided to drop the functions all the same, the
      // objects need not be seen.
      {"GRANT DELETE ON mysql.* TO loosetype_dba@localhost;"
       "GRANT SELECT ON mysql.func TO loosetype_dba@localhost;" +
           ROUTINES,
       false, true, ANYWAY, nullptr},
      {"GRANT SELECT, SHOW VIEW, TRIGGER, EVENT, PROCESS ON *.* TO loosetype_dba@localhost;", false,
       true, nullptr, "Access denied for user 'loosetype_dba'@'localhost' to database 'mysql'"},
      {mysql ? "GRANT DELETE ON mysql.* TO loosetype_dba@localhost;"
               "GRANT SELECT, SHOW VIEW, TRIGGER, EVENT, PROCESS ON *.* TO loosetype_dba@localhost"
             : UNINSTALL,
       false, true, nullptr,
       mysql ? "Access denied for user 'loosetype_dba'@'localhost' to database 'information_schema'"
             : nullptr},
  };
  const std::string socket = std::getenv("LOOSETYPE_SOCKET");
  const std::string script = uninstall();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.grants + (c.install ? " running install.sql" : "") +
                 (c.uninstall ? " running " + script : ""));
    const std::string password = randomPassword();
    admin.query(
        "DROP USER IF EXISTS loosetype_dba@localhost;"
        "CREATE USER loosetype_dba@localhost IDENTIFIED BY '" +
        password + "';" + c.grants);
    if (!c.install) admin.query(sqlScript("install.sql"));
    Connection dba(socket, "loosetype_dba", password);
    std::optional<std::string> failure;
    if (c.install) {
      failure = runTwice(dba, "install.sql");
      if (!failure) {
        EXPECT_EQ(registered(admin), ALL_FUNCTIONS);
      }
    }
    if (!failure && c.uninstall) {
      failure = runTwice(dba, script, c.before);
      if (!failure) {
        EXPECT_EQ(registered(admin), "");
      }
    }
    if (c.failure == nullptr) {
      EXPECT_EQ(failure, std::nullopt);
    } else {
      ASSERT_TRUE(failure.has_value());
      EXPECT_NE(failure->find(c.failure), std::string::npos) << *failure;
    }
    EXPECT_EQ(stored(admin), "42 43");
    admin.query(ANYWAY);
    admin.query(sqlScript(script));
  }
}

}  // namespace
