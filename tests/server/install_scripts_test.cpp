// SPDX-License-Identifier: Apache-2.0
// The install scripts touch only the loadable functions and never change one
// that is in use: a user's stored functions IsDate and IsNumeric survive
// install, re-install, uninstall and re-uninstall, with their database
// current and with none; install keeps a registration it did not make and
// says so; uninstall drops nothing while objects use the functions or any
// other client is connected, whatever its statements look like, even when
// the client goes on past errors or two uninstalls run at once; a table whose
// trigger was read while a name was missing calls it once install.sql has
// run, under inserts from new sessions. Each server runs its own uninstall
// script. What each privilege the README names is for is in
// tests/mtr/t/privileges.test.
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/client.h"
#include "tests/support/functions.h"

namespace {

using namespace loosetype::test;

// Sets the session's override of uninstall.sql's check for objects.
const char *const ANYWAY = "SET @loosetype_uninstall_anyway = 1";

// Sets the session's override of install.sql's check for stored functions of
// the names, which these tests' own are; install.sql's statements after it.
const char *const INSTALL_ANYWAY = "SET @loosetype_install_anyway = 1";
std::string installAnyway() {
  return std::string(INSTALL_ANYWAY) + ";\n" + sqlScript("install.sql");
}

// The names mysql.func lists for the library, through a connection that is
// gone again when it answers.
std::string registeredNow() {
  Connection c;
  return registered(c);
}

// Runs before a script in the client's session: waits until the client is
// alone, then sets the override.
const std::string ALONE_ANYWAY = std::string(UNTIL_ALONE) + "; " + ANYWAY;

class InstallScripts : public ::testing::Test {
 protected:
  // A stored function can take a loadable function's name only while no
  // loadable function holds it: the user made theirs before installing.
  void SetUp() override {
    Connection c;
    defineUntilAlone(c);
    uninstallAlone(c, true);
    makeStoredFunctions(c);
  }
  static void TearDownTestSuite() {
    Connection c;
    c.query("DROP DATABASE IF EXISTS loosetype_shop");
    prepareServer(c);
  }
};

TEST_F(InstallScripts, StoredFunctionsOfTheSameNamesSurviveEveryRun) {
  for (const char *database : {"loosetype_shop", ""}) {
    SCOPED_TRACE(std::string("current database '") + database + "'");
    Connection sql;
    if (*database != '\0') sql.query(std::string("USE ") + database);
    sql.query(installAnyway());
    sql.query(installAnyway());
    EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
    EXPECT_EQ(stored(sql), "42 43");
    // While registered, the plain name calls the loadable function, even in
    // the database of the stored one.
    EXPECT_EQ(sql.value("SELECT IsDate('2023-12-25')"), "1");
    uninstallAlone(sql);
    if (*database != '\0') sql.query(std::string("USE ") + database);
    uninstallAlone(sql);
    EXPECT_EQ(registered(sql), "");
    EXPECT_EQ(stored(sql), "42 43");
    // With nothing registered, a client that goes on past errors drops no
    // stored function of the names either.
    EXPECT_EQ(runScript(uninstallScript(), std::string("--force ") + database).status, 0);
    EXPECT_EQ(stored(sql), "42 43");
    Connection fresh;  // the uninstall leaves information_schema current
    if (*database != '\0') {
      fresh.query(std::string("USE ") + database);
      EXPECT_EQ(fresh.value("SELECT IsDate('2023-12-25')"), "42");
    }
  }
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
  const bool mysql = mySqlKind();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.create);
    if (c.column && mysql) continue;
    {
      Connection sql;
      makeStoredFunctions(sql);
      sql.query(installAnyway());
      sql.query(c.create);
    }
    if (c.object == nullptr) {
      EXPECT_EQ(runScript(uninstallScript(), "", UNTIL_ALONE).status, 0);
      EXPECT_EQ(registeredNow(), "");
      continue;
    }
    for (const char *options : {"", "--force", "--force loosetype_shop"}) {
      const ClientRun run = runScript(uninstallScript(), options, UNTIL_ALONE);
      EXPECT_NE(run.output.find("loosetype: not uninstalled: the functions are used by " +
                                std::string(c.object)),
                std::string::npos)
          << options << ": " << run.output;
      EXPECT_EQ(registeredNow(), ALL_FUNCTIONS) << options;
    }
    EXPECT_EQ(runScript(uninstallScript(), "--force loosetype_shop", ALONE_ANYWAY).status, 0);
    Connection sql;
    EXPECT_EQ(registered(sql), "");
    EXPECT_EQ(stored(sql), "42 43");
  }
}

// Every way of writing a call that keeps the name whole, in each kind of
// object whose text the server keeps as it was written, made through the C
// API, which sends comments as they stand (the command-line client strips
// them): the uninstall names the object and drops nothing. A name in a
// comment alone counts too: no reading of the text can tell it from a call.
TEST_F(InstallScripts, UninstallRefusesForACallHoweverItIsWritten) {
  const struct {
    const char *call;  // @ stands for a function's name
    bool ansi_quotes;  // made under sql_mode ANSI_QUOTES
  } forms[] = {
      {"@/**/('x')", false},
      {"@ -- a comment\n('x')", false},
      {"@ # a comment\n('x')", false},
      {"`@` /* a comment */ ('x')", false},
      {"\"@\"('x')", true},
      {"/* no longer calls @ */ 'x'", false},
  };
  const char *const kinds[] = {
      "CREATE PROCEDURE loosetype_shop.hidden() SELECT @",
      "CREATE FUNCTION loosetype_shop.hidden() RETURNS TEXT DETERMINISTIC RETURN @",
      ("CREATE TRIGGER loosetype_shop.hidden BEFORE INSERT ON loosetype_shop.orders "
       "FOR EACH ROW SET NEW.raw = @"),
      "CREATE EVENT loosetype_shop.hidden ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT @",
  };
  const char *const drops[] = {"DROP PROCEDURE", "DROP FUNCTION", "DROP TRIGGER", "DROP EVENT"};
  const auto put = [](std::string text, const std::string &what) {
    return text.replace(text.find('@'), 1, what);
  };
  {
    Connection sql;
    sql.query(installAnyway());
    sql.query("CREATE TABLE loosetype_shop.orders (raw TEXT)");
  }
  std::size_t next_name = 0;
  for (const auto &form : forms) {
    for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
      const std::string call = put(form.call, FUNCTIONS[next_name++ % FUNCTIONS.size()].name);
      const std::string create = put(kinds[kind], call);
      SCOPED_TRACE(create);
      {
        Connection sql;
        if (form.ansi_quotes)
          sql.query("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES')");
        sql.query(create);
      }
      {
        Connection dba;
        dba.query(UNTIL_ALONE);
        const std::optional<std::string> refusal = dba.failure(sqlScript(uninstallScript()));
        ASSERT_TRUE(refusal.has_value()) << "dropped";
        EXPECT_NE(
            refusal->find(
                "loosetype: not uninstalled: the functions are used by loosetype_shop.hidden"),
            std::string::npos)
            << *refusal;
      }
      Connection sql;
      EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
      sql.query(std::string(drops[kind]) + " loosetype_shop.hidden");
    }
  }
}

// Each function registered otherwise before install.sql runs.
class InstallScriptsOfEach : public InstallScripts,
                             public ::testing::WithParamInterface<Function> {};
INSTANTIATE_TEST_SUITE_P(Functions, InstallScriptsOfEach, ::testing::ValuesIn(FUNCTIONS),
                         FunctionName());

// Install registers what is missing beside a registration of the library's
// with another return type, keeps that one as it is, and ends in an error
// naming it; so does the uninstall, which drops nothing then, until the DBA
// drops that one. mysql.func stores RETURNS INTEGER as 2 and STRING as 0.
TEST_P(InstallScriptsOfEach, InstallKeepsAnotherReturnTypeAndNamesIt) {
  const Function &f = GetParam();
  const bool text = f.returns == Returns::STRING;
  const std::string name = f.name;
  {
    Connection sql;
    uninstallAlone(sql, true);
    sql.query("CREATE FUNCTION " + name + " RETURNS " + (text ? "INTEGER" : "STRING") +
              " SONAME 'loosetype.so'");
    const ClientRun run = runScript("install.sql", "", INSTALL_ANYWAY);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("loosetype: other registration kept: " + name), std::string::npos)
        << run.output;
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM mysql.func"), FUNCTION_COUNT)
        << "the others are registered";
    EXPECT_EQ(sql.value("SELECT ret FROM mysql.func WHERE name = '" + name + "'"),
              text ? "2" : "0");
  }
  const ClientRun kept = runScript(uninstallScript(), "", UNTIL_ALONE);
  EXPECT_NE(kept.status, 0);
  EXPECT_NE(kept.output.find("loosetype: other registrations kept: " + name + " RETURNS " +
                             (text ? "INTEGER" : "STRING") + " SONAME loosetype.so"),
            std::string::npos)
      << kept.output;
  Connection sql;
  EXPECT_EQ(sql.value("SELECT COUNT(*) FROM mysql.func"), FUNCTION_COUNT) << "nothing dropped";
  sql.query("DROP FUNCTION " + name);
  uninstallAlone(sql, true);
  EXPECT_EQ(runScript("install.sql", "", INSTALL_ANYWAY).status, 0);
  EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
}

// Another library's registration of a name: as it is, in capitals or in
// lower case (the server compares function names in any letter case,
// mysql.func in binary: the same function to the server), or an aggregate.
// Install keeps it, registers the others and names it; the function answers
// from that library (9, to any arguments). The uninstall keeps it too and
// names it, dropping nothing; with --force it drops loosetype's own and
// still keeps it. Replacing it is the DBA's own DROP FUNCTION (the README's
// way), and install then registers the set.
TEST_P(InstallScriptsOfEach, AnotherLibrarysRegistrationOfTheNameIsKept) {
  const Function &f = GetParam();
  std::string capitals = f.name, lower = f.name;
  for (char &c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Form {
    std::string what, name, create;
  };
  const Form forms[] = {{"as it is", f.name, "FUNCTION"},
                        {"in capitals", capitals, "FUNCTION"},
                        {"in lower case", lower, "FUNCTION"},
                        {"an aggregate", f.name, "AGGREGATE FUNCTION"}};
  for (const Form &form : forms) {
    SCOPED_TRACE(form.what);
    const std::string kind = form.create == "FUNCTION" ? "" : "AGGREGATE ";
    {
      Connection sql;
      // Put in place anew, by a rename: a copy left by an earlier build may
      // lack a name, and a file a server has loaded is never written over.
      const std::filesystem::path other =
          std::filesystem::path(*sql.value("SELECT @@plugin_dir")) / "other_case.so";
      const std::filesystem::path fresh = other.string() + ".new";
      std::filesystem::copy_file(LOOSETYPE_OTHER_CASE, fresh,
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::rename(fresh, other);
      uninstallAlone(sql, true);
      sql.query("CREATE " + form.create + " " + form.name +
                " RETURNS INTEGER SONAME 'other_case.so'");
    }
    const ClientRun run = runScript("install.sql", "", INSTALL_ANYWAY);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("loosetype: other registration kept: " + form.name),
              std::string::npos)
        << run.output;
    {
      Connection sql;
      EXPECT_EQ(registered(sql), allFunctionsBut(f.name));
      if (kind.empty()) {
        EXPECT_EQ(sql.value("SELECT " + f.call()), "9");
      }
    }
    const ClientRun kept = runScript(uninstallScript(), "", UNTIL_ALONE);
    EXPECT_NE(kept.status, 0);
    EXPECT_NE(kept.output.find("loosetype: other registrations kept: " + kind + form.name +
                               " RETURNS INTEGER SONAME other_case.so"),
              std::string::npos)
        << kept.output;
    EXPECT_EQ(registeredNow(), allFunctionsBut(f.name)) << "nothing dropped";
    runScript(uninstallScript(), "--force", UNTIL_ALONE);
    Connection sql;
    EXPECT_EQ(sql.value("SELECT GROUP_CONCAT(name) FROM mysql.func"), form.name);
    sql.query("DROP FUNCTION " + form.name);
    EXPECT_EQ(runScript("install.sql", "", INSTALL_ANYWAY).status, 0);
    EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
  }
}

// Whether the client's output is a refusal for connected sessions that names
// each of ids (among others, such as a connection of an earlier test not yet
// gone).
bool refusedFor(const std::string &output, const std::vector<std::string> &ids) {
  const std::string head = "loosetype: not uninstalled: sessions ";
  // The last: MariaDB's client echoes a failing statement, messages and all.
  const std::size_t start = output.rfind(head);
  const std::size_t end = output.find(" are connected", start);
  if (start == std::string::npos || end == std::string::npos) return false;
  const std::string list =
      "," + output.substr(start + head.size(), end - start - head.size()) + ",";
  for (const std::string &id : ids)
    if (list.find("," + id + ",") == std::string::npos) return false;
  return true;
}

// Waits (up to 30 s) until the session id is in a state that starts with
// state, as the process list shows it.
void untilState(Connection &sql, const std::string &id, const std::string &state) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (sql.value("SELECT COUNT(*) FROM " + processList(sql) + " WHERE ID = " + id +
                  " AND STATE LIKE '" + state + "%'") == "1")
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  FAIL() << "session " << id << " never reached '" << state << "'";
}

// Calls that no reading of statement text finds, a comment between each name
// and its parenthesis: one running (held at a user lock), one parsed and
// waiting for a table that another session has locked. The uninstall names
// every other session and drops nothing, plain, under --force and with the
// override; install.sql then changes nothing, and both calls answer as the
// functions do once the locks go.
TEST_F(InstallScripts, UninstallRefusesWhileAnotherSessionIsConnected) {
  {
    Connection sql;
    sql.query(installAnyway());
    sql.query(
        "CREATE TABLE loosetype_shop.t (id INT, n VARCHAR(10));"
        "INSERT INTO loosetype_shop.t VALUES (1, '153898')");
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Connection locker, running, waiting, watcher;
    std::vector<std::string> sessions;
    for (Connection *c : {&locker, &running, &waiting, &watcher})
      sessions.push_back(*c->value("SELECT CONNECTION_ID()"));
    const std::string &running_id = sessions[1], &waiting_id = sessions[2];
    locker.query("DO GET_LOCK('loosetype_held', 60)");
    locker.query("LOCK TABLES loosetype_shop.t WRITE");
    std::optional<Row> ran, waited;
    std::thread running_call([&] {
      ran = running.query(
          "SELECT IsDate/**/('2023-12-25'), IsNumeric/**/('12'), GET_LOCK('loosetype_held', 60)")
                [0];
    });
    untilState(watcher, running_id, "User lock");
    std::thread waiting_call([&] {
      waited = waiting.query(
          "SELECT IsNumeric/**/(n), IsDate/**/(n) FROM loosetype_shop.t WHERE id = 1")[0];
    });
    untilState(watcher, waiting_id, "Waiting for table");
    for (const char *options : {"", "--force"}) {
      for (const char *before : {"", ANYWAY}) {
        const ClientRun run = runScript(uninstallScript(), options, before);
        EXPECT_TRUE(refusedFor(run.output, sessions))
            << options << " " << before << ": " << run.output;
        EXPECT_EQ(registered(watcher), ALL_FUNCTIONS);
      }
    }
    EXPECT_EQ(runScript("install.sql", "", INSTALL_ANYWAY).status, 0);
    locker.query("UNLOCK TABLES");
    locker.query("DO RELEASE_LOCK('loosetype_held')");
    running_call.join();
    waiting_call.join();
    EXPECT_EQ(ran, (Row{"1", "1", "1"}));
    EXPECT_EQ(waited, (Row{"1", "0"}));
  }
  EXPECT_EQ(runScript(uninstallScript(), "", ALONE_ANYWAY).status, 0);
  EXPECT_EQ(registeredNow(), "");
}

// Statements a session holds between executions: an SQL prepared statement,
// and a procedure with a comment between a name and its parenthesis. While their
// session is connected, no uninstall drops the functions they hold; in their
// own session, the uninstall refuses while a statement is prepared. Once the
// session is gone the pair goes through, and a new session answers.
TEST_F(InstallScripts, StatementsHeldBetweenExecutionsKeepTheirFunctions) {
  const char *const EXECUTE = "SET @d = '2023-12-25', @n = '12'; EXECUTE held USING @d, @n";
  {
    Connection holder;
    const std::string holder_id = *holder.value("SELECT CONNECTION_ID()");
    holder.query(installAnyway());
    holder.query(
        "CREATE PROCEDURE loosetype_shop.check_day(d TEXT) SELECT IsDate/**/(d);"
        "PREPARE held FROM 'SELECT IsDate(?), IsNumeric(?)'");
    ASSERT_EQ(holder.query(EXECUTE)[0], (Row{"1", "1"}));
    ASSERT_EQ(holder.value("CALL loosetype_shop.check_day('2023-12-25')"), "1");
    // The procedure is named first; once told to go on, the session.
    const ClientRun named = runScript(uninstallScript(), "loosetype_shop");
    EXPECT_NE(named.output.find(
                  "loosetype: not uninstalled: the functions are used by loosetype_shop.check_day"),
              std::string::npos)
        << named.output;
    const ClientRun anyway = runScript(uninstallScript(), "loosetype_shop", ANYWAY);
    EXPECT_TRUE(refusedFor(anyway.output, {holder_id})) << anyway.output;
    EXPECT_EQ(runScript("install.sql", "", INSTALL_ANYWAY).status, 0);
    EXPECT_EQ(holder.query(EXECUTE)[0], (Row{"1", "1"}));
    EXPECT_EQ(holder.value("CALL loosetype_shop.check_day('2023-12-25')"), "1");
    EXPECT_EQ(registered(holder), ALL_FUNCTIONS);

    holder.query(UNTIL_ALONE);
    const std::optional<std::string> own =
        holder.failure(ANYWAY + std::string(";") + sqlScript(uninstallScript()));
    ASSERT_TRUE(own.has_value());
    EXPECT_NE(own->find("loosetype: not uninstalled: the server counts prepared statements"),
              std::string::npos)
        << *own;
    EXPECT_EQ(registered(holder), ALL_FUNCTIONS);
  }
  EXPECT_EQ(runScript(uninstallScript(), "", ALONE_ANYWAY).status, 0);
  EXPECT_EQ(registeredNow(), "");
  EXPECT_EQ(runScript("install.sql", "", INSTALL_ANYWAY).status, 0);
  Connection fresh;
  fresh.query("PREPARE held FROM 'SELECT IsDate(?), IsNumeric(?)'");
  EXPECT_EQ(fresh.query(EXECUTE)[0], (Row{"1", "1"}));
  EXPECT_EQ(stored(fresh), "42 43");
}

// Two uninstalls at once, in the database of the user's stored functions of
// the same names: each drops the functions, refuses or stops part way for the
// other, and neither drops a stored function; run once more alone, the
// uninstall leaves none of the loadable functions. A run may also refuse for
// the other's prepared statement, counted before the other had gone.
TEST_F(InstallScripts, TwoUninstallsAtOnceDropNoStoredFunction) {
  const auto finished = [](const ClientRun &run) {
    return run.status == 0 || refusedFor(run.output, {}) ||
           run.output.find("loosetype: uninstall stopped after ") != std::string::npos ||
           run.output.find("loosetype: not uninstalled: the server counts prepared statements") !=
               std::string::npos;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    {
      Connection sql;
      sql.query(installAnyway());
    }
    // One waits until it is alone, so that the two meet in most rounds.
    ClientRun first, second;
    std::thread other([&] { second = runScript(uninstallScript(), "loosetype_shop"); });
    first = runScript(uninstallScript(), "loosetype_shop", UNTIL_ALONE);
    other.join();
    EXPECT_TRUE(finished(first)) << first.output;
    EXPECT_TRUE(finished(second)) << second.output;
    EXPECT_EQ(stored(*std::make_unique<Connection>()), "42 43");
    EXPECT_EQ(runScript(uninstallScript(), "loosetype_shop", UNTIL_ALONE).status, 0);
    Connection sql;
    EXPECT_EQ(registered(sql), "");
    ASSERT_EQ(stored(sql), "42 43");
  }
}

// ---- install.sql and the tables that read a name while it was missing.

// A table whose trigger calls IsDate, read while the name was not
// registered, or before an uninstall dropped it: once install.sql has run
// (as root, who holds RELOAD), every insert from a new session calls the
// function, while new sessions insert all along. MariaDB keeps a table's
// trigger as it was read until FLUSH TABLES, which install.sql runs; MySQL
// looks the name up again.
TEST_F(InstallScripts, TriggersReadWhileANameWasMissingCallItOnceInstalled) {
  for (const bool opened_before_uninstall : {false, true}) {
    SCOPED_TRACE(opened_before_uninstall ? "read before an uninstall" : "read while missing");
    {
      Connection sql;
      sql.query(
          "CREATE DATABASE loosetype_trigger;"
          "CREATE TABLE loosetype_trigger.t (raw VARCHAR(20), ok INT);"
          "CREATE TRIGGER loosetype_trigger.checked BEFORE INSERT ON loosetype_trigger.t "
          "FOR EACH ROW SET NEW.ok = IsDate(NEW.raw)");
      if (opened_before_uninstall) {
        sql.query(installAnyway());
        sql.query("INSERT INTO loosetype_trigger.t (raw) VALUES ('2023-12-25')");
        uninstallAlone(sql, true);
      }
      EXPECT_TRUE(sql.failure("INSERT INTO loosetype_trigger.t (raw) VALUES ('2023-12-25')"))
          << "the name is not registered";
    }
    std::atomic<bool> installed{false}, stop{false};
    std::atomic<int> after{0}, failed_after{0};
    std::string first_failure;
    std::mutex first_failure_lock;
    std::vector<std::thread> inserters;
    for (int t = 0; t < 8; ++t)
      inserters.emplace_back([&] {
        while (!stop) {
          const bool was_installed = installed;
          Connection session;
          const std::optional<std::string> failure =
              session.failure("INSERT INTO loosetype_trigger.t (raw) VALUES ('2023-12-25')");
          if (!was_installed) continue;
          ++after;
          if (failure) {
            ++failed_after;
            const std::lock_guard<std::mutex> hold(first_failure_lock);
            if (first_failure.empty()) first_failure = *failure;
          }
        }
      });
    const ClientRun run = runScript("install.sql", "", INSTALL_ANYWAY);
    installed = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (after < 200 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    for (std::thread &inserter : inserters) inserter.join();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GE(after, 200);
    EXPECT_EQ(failed_after, 0) << first_failure;
    Connection sql;
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM loosetype_trigger.t WHERE ok IS NULL OR ok <> 1"),
              "0");
    sql.query("DROP DATABASE loosetype_trigger");
    uninstallAlone(sql, true);
  }
}

}  // namespace
