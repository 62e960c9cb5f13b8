// SPDX-License-Identifier: Apache-2.0
// A few thousand rows of every shape, answered through SQL, must equal the
// library's answers called directly on the same values; and so must the
// answers of many connections scanning at once, also while install.sql runs
// again and again, and while the uninstall and install.sql run again and
// again under callers that connect and go.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/call.h"
#include "tests/support/client.h"
#include "tests/support/entry_table.h"
#include "tests/support/under_load.h"

namespace {

using namespace loosetype::test;

constexpr int ROWS = 3000;

// One row's values; nothing for NULL.
struct Values {
  std::optional<std::string> s, y, m, d;
  std::optional<long long> n, yi, mi, di;
};

// Texts of every shape: dates in each form, numbers, garbage, padding.
class Shapes {
 public:
  std::string text() {
    std::string t;
    switch (pick(8)) {
      case 0: t = date(); break;
      case 1: t = date() + " " + digits(2) + ":" + digits(2); break;
      case 2: t = digits(pick(2) ? 8 : 6); break;
      case 3: t = number(); break;
      case 4: t = bytes(pick(40)); break;
      case 5: t = std::string(pick(40), ' ') + date(); break;
      case 6: t = digits(1 + pick(40)); break;
      default: t = date() + std::string(pick(40), pick(2) ? ' ' : '\t') + "x"; break;
    }
    return pick(4) == 0 ? " " + t + " " : t;
  }
  std::string part() {
    switch (pick(5)) {
      case 0: return std::to_string(static_cast<int>(pick(3000)) - 500);
      case 1: return std::string(pick(3), ' ') + digits(1 + pick(4)) + std::string(pick(2), ' ');
      case 2: return bytes(pick(6));
      case 3: return number();
      default: return digits(1 + pick(2));
    }
  }
  long long integer() {
    switch (pick(6)) {
      case 0: return 17000000 + static_cast<long long>(pick(83000000));
      case 1: return static_cast<long long>(pick(1000000));
      case 2: return static_cast<long long>(random_());
      case 3: return -static_cast<long long>(pick(100000000));
      default: return static_cast<long long>(pick(40)) - 5;
    }
  }
  bool null() { return pick(15) == 0; }

 private:
  unsigned pick(unsigned n) { return n == 0 ? 0 : static_cast<unsigned>(random_() % n); }
  std::string digits(unsigned count) {
    std::string t;
    for (unsigned i = 0; i < count; ++i) t += static_cast<char>('0' + pick(10));
    return t;
  }
  // Mostly near-valid dates in either order, with any separators.
  std::string date() {
    static const char separators[] = "-./-./x ";
    const std::string year = pick(3) ? std::to_string(1700 + pick(8400)) : digits(1 + pick(3));
    const std::string month = pick(8) ? std::to_string(pick(14)) : digits(1 + pick(3));
    const std::string day = pick(8) ? std::to_string(pick(33)) : digits(1 + pick(3));
    const char first = separators[pick(8)], second = separators[pick(6)];
    return pick(2) ? year + first + month + second + day : month + first + day + second + year;
  }
  std::string number() {
    static const char *const forms[] = {"123", "-1.5e3", "+.5", "1.", "inf",    "nan(abc)", "0x1A",
                                        "1,5", "1e",     ".",   "-",  "1e-400", "12abc"};
    return forms[pick(13)];
  }
  std::string bytes(unsigned count) {
    std::string t;
    for (unsigned i = 0; i < count; ++i) t += static_cast<char>(pick(256));
    return t;
  }
  std::mt19937_64 random_{20231225};
};

std::vector<Values> makeRows() {
  Shapes shapes;
  std::vector<Values> rows(ROWS);
  for (Values &v : rows) {
    if (!shapes.null()) v.s = shapes.text();
    if (!shapes.null()) v.y = shapes.part();
    if (!shapes.null()) v.m = shapes.part();
    if (!shapes.null()) v.d = shapes.part();
    if (!shapes.null()) v.n = shapes.integer();
    if (!shapes.null()) v.yi = shapes.integer() % 3000;
    if (!shapes.null()) v.mi = shapes.integer() % 20;
    if (!shapes.null()) v.di = shapes.integer() % 40;
  }
  return rows;
}

std::string literal(const std::optional<std::string> &v) { return v ? hexLiteral(*v) : "NULL"; }
std::string literal(const std::optional<long long> &v) { return v ? std::to_string(*v) : "NULL"; }
Arg arg(const std::optional<std::string> &v) { return v ? Text(*v) : Null(); }
Arg arg(const std::optional<long long> &v) { return v ? Int(*v) : Null(host::INT_RESULT); }

// Every function with the text column, then the number column, in each of
// its places; then ymdToDate with date parts as texts, as integers, and mixed.
std::string scanOf() {
  std::string columns;
  for (const Function &f : FUNCTIONS)
    for (const char *column : {"s", "n"}) {
      std::string call = std::string(f.name) + "(" + column;
      for (unsigned place = 1; place < f.arity; ++place) call += std::string(", ") + column;
      columns += call + "), ";
    }
  return "SELECT " + columns +
         "ymdToDate(y, m, d), ymdToDate(yi, mi, di), ymdToDate(y, mi, d)"
         " FROM loosetype_test.mixed ORDER BY id";
}
const std::string SCAN = scanOf();

// What the scan must answer, from the library called directly.
Row expectedRow(const Values &v) {
  Row row;
  for (const Function &f : FUNCTIONS)
    for (const Arg &a : {arg(v.s), arg(v.n)})
      row.push_back(answerOf(f, std::vector<Arg>(f.arity, a)));
  row.push_back(callYmdToDate(arg(v.y), arg(v.m), arg(v.d)));
  row.push_back(callYmdToDate(arg(v.yi), arg(v.mi), arg(v.di)));
  row.push_back(callYmdToDate(arg(v.y), arg(v.mi), arg(v.d)));
  return row;
}

class MixedRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Connection c;
    prepareServer(c);
    c.query(
        "DROP TABLE IF EXISTS loosetype_test.mixed;"
        "CREATE TABLE loosetype_test.mixed (id INT PRIMARY KEY,"
        " s VARBINARY(100), n BIGINT, y VARBINARY(10), m VARBINARY(10), d VARBINARY(10),"
        " yi BIGINT, mi BIGINT, di BIGINT)");
    rows_ = new std::vector<Values>(makeRows());
    std::string insert;
    for (int id = 0; id < ROWS; ++id) {
      const Values &v = (*rows_)[id];
      insert += (insert.empty() ? "INSERT INTO loosetype_test.mixed VALUES " : ",");
      insert += "(" + std::to_string(id) + "," + literal(v.s) + "," + literal(v.n) + "," +
                literal(v.y) + "," + literal(v.m) + "," + literal(v.d) + "," + literal(v.yi) + "," +
                literal(v.mi) + "," + literal(v.di) + ")";
      if (id % 500 == 499) {
        c.query(insert);
        insert.clear();
      }
    }
    if (!insert.empty()) c.query(insert);
  }
  static void TearDownTestSuite() { delete rows_; }
  static std::vector<Values> *rows_;
};
std::vector<Values> *MixedRows::rows_ = nullptr;

TEST_F(MixedRows, SqlAnswersEqualTheLibrarysRowByRow) {
  Connection sql;
  const std::vector<Row> answers = sql.query(SCAN);
  ASSERT_EQ(answers.size(), static_cast<std::size_t>(ROWS));
  int ones = 0;
  for (int id = 0; id < ROWS; ++id) {
    const Row expected = expectedRow((*rows_)[id]);
    EXPECT_EQ(answers[id], expected) << "row " << id << ", s = " << literal((*rows_)[id].s);
    ones += answers[id][0] == std::optional<std::string>("1");
  }
  // The rows are worth comparing only if some of them are dates.
  EXPECT_GT(ones, ROWS / 10);
}

TEST_F(MixedRows, ManyConnectionsAtOnceGiveIdenticalAnswers) {
  std::vector<Row> expected;
  for (const Values &v : *rows_) expected.push_back(expectedRow(v));

  constexpr int CONNECTIONS = 16, SCANS = 8;
  std::vector<int> mismatches(CONNECTIONS, 0);
  std::vector<std::string> failures(CONNECTIONS);
  std::vector<std::thread> threads;
  for (int t = 0; t < CONNECTIONS; ++t) {
    threads.emplace_back([&, t] {
      try {
        const auto sql = connectWithin([] { return std::make_unique<Connection>(); });
        for (int scan = 0; scan < SCANS; ++scan) mismatches[t] += sql->query(SCAN) != expected;
      } catch (const std::exception &e) {
        failures[t] = e.what();
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < CONNECTIONS; ++t) {
    EXPECT_EQ(failures[t], "") << "connection " << t;
    EXPECT_EQ(mismatches[t], 0) << "connection " << t;
  }

  Connection after;
  EXPECT_TRUE(after.alive());
  EXPECT_EQ(serverLog().find("[ERROR]"), std::string::npos) << serverLog();
}

// The server's registry hands a call in flight a wrong function while a
// registration it uses is replaced; install.sql replaces none, so it may run
// again under any load and change no answer.
TEST_F(MixedRows, InstallRunAgainUnderLoadChangesNoAnswer) {
  Connection sql;
  const std::vector<Row> reference = sql.query(SCAN);
  const std::string install = sqlScript("install.sql");
  int runs = 0;
  const Load load = scanWhile([] { return std::make_unique<Connection>(); }, SCAN, reference, 32,
                              [&] {
                                Connection dba;
                                for (; runs < 200; ++runs) dba.query(install);
                              });
  EXPECT_EQ(runs, 200);
  EXPECT_EQ(load.wrong, 0);
  EXPECT_EQ(load.errors, 0) << load.firstError;
  EXPECT_GE(load.scans, 32);
  EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
}

// The scan as callers may write it that no reading of statement text finds:
// a comment between each name and its parenthesis, or the calls past the
// part of a statement the process list keeps (65,535 characters on MariaDB,
// 1,024 bytes on MySQL).
// Callers scan the first 500 rows, so that they come and go often.
const std::string CALLER_SCAN =
    std::string(SCAN).replace(SCAN.find(" ORDER BY"), 0, " WHERE id < 500");

std::vector<std::string> hiddenScans() {
  std::string commented = CALLER_SCAN;
  for (const Function &f : FUNCTIONS) {
    const std::string bare = std::string(f.name) + "(";
    const std::string hidden = bare.substr(0, bare.size() - 1) + "/**/(";
    for (std::size_t at = commented.find(bare); at != std::string::npos;
         at = commented.find(bare, at + hidden.size()))
      commented.replace(at, bare.size(), hidden);
  }
  return {commented, "/* " + std::string(70000, 'x') + " */ " + CALLER_SCAN};
}

TEST_F(MixedRows, UninstallAndInstallUnderCallersThatConnectAndGoChangeNoAnswer) {
  const std::vector<std::string> scans = hiddenScans();
  std::vector<Row> reference;
  {
    Connection sql;
    reference = sql.query(CALLER_SCAN);
    // The user's stored functions of the same names, made while no loadable
    // function holds them.
    uninstallAlone(sql, true);
    makeStoredFunctions(sql);
    // Registered over them with install.sql's override.
    sql.query("SET @loosetype_install_anyway = 1");
    sql.query(sqlScript("install.sql"));
  }
  // A connection that connects while an uninstall runs, after its last look
  // at the sessions and before a drop, can parse a statement on the function
  // then dropped: the server renames that function `*`, and the statement
  // fails by that name from then on. That is the failure such a statement
  // should meet; in a session connected before the uninstall began, or
  // while nothing was dropped, it would be a function dropped in use that
  // the uninstall had not stopped for.
  using Clock = std::chrono::steady_clock;
  struct Span {
    Clock::time_point from, to;
  };
  constexpr int CALLERS = 16;
  std::atomic<bool> done{false};
  // While quiet the callers connect no more, as applications stopped by a
  // DBA; connected counts those connected now.
  std::atomic<bool> quiet{false};
  std::atomic<int> connected{0};
  std::vector<Load> seen(CALLERS);
  std::vector<std::vector<Span>> renamed(CALLERS);  // connections that met `*`
  std::vector<std::thread> callers;
  for (int t = 0; t < CALLERS; ++t) {
    callers.emplace_back([&, t] {
      Load &mine = seen[t];
      std::mt19937 random(static_cast<unsigned>(t));
      Span connection;
      // A statement that fails as it should while the functions are not
      // registered: the name is unknown (with no current database, that no
      // database is selected), or, for a statement parsed as the function
      // went, cannot be loaded by that name or by `*` (weighed once the
      // uninstalls' times are known).
      const auto failed = [&](const std::string &message) {
        if (message.find("Can't load function '*'") != std::string::npos)
          renamed[t].push_back(connection);
        else if (message.find("does not exist") != std::string::npos ||
                 message.find("No database selected") != std::string::npos ||
                 message.find("Can't load function '") != std::string::npos)
          ++mine.absent;
        else if (mine.errors++ == 0)
          mine.firstError = message;
      };
      const auto compare = [&](const std::vector<Row> &rows) {
        ++mine.scans;
        mine.wrong += rows != reference;
      };
      while (!done) {
        while (quiet && !done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++connected;
        try {
          connection.from = connection.to = Clock::now();
          const auto caller = connectWithin([] { return std::make_unique<Connection>(); });
          connection.to = Clock::now();
          // A prepared statement, held between round trips, and plain scans.
          const std::string &prepared = scans[random() % scans.size()];
          bool ready = true;
          if (const auto failure = caller->failure("PREPARE scan FROM '" + prepared + "'")) {
            failed(*failure);
            ready = false;
          }
          if (ready) compare(caller->query("EXECUTE scan"));
          compare(caller->query(scans[random() % scans.size()]));
          if (ready) compare(caller->query("EXECUTE scan"));
        } catch (const std::exception &e) {
          failed(e.what());
        }
        --connected;
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
      }
    });
  }

  // The DBA, each script in a client session of its own, with the stored
  // functions' database current.
  long long dropped = 0, refused = 0, stopped = 0;
  std::vector<Span> drops;  // the uninstalls that dropped a function
  std::string unexpected;
  const auto dba = [] {
    auto c = std::make_unique<Connection>();
    c->query("USE loosetype_shop");
    return c;
  };
  // Every eighth uninstall the DBA first stops the callers and waits until
  // the server has seen them go, so that some uninstalls find them gone
  // however slow the machine; the others race them.
  const auto end = Clock::now() + std::chrono::seconds(60);
  for (int attempt = 1; unexpected.empty() && Clock::now() < end; ++attempt) {
    const Clock::time_point started = Clock::now();
    const auto session = dba();
    if (attempt % 8 == 0) {
      quiet = true;
      const auto gone = Clock::now() + std::chrono::seconds(10);
      while (connected > 0 && Clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      session->query(UNTIL_ALONE);
    }
    const std::optional<std::string> failure = session->failure(sqlScript(uninstallScript()));
    const Span run{started, Clock::now()};
    if (!failure) {
      ++dropped;
      drops.push_back(run);
      if (const auto install =
              dba()->failure("SET @loosetype_install_anyway = 1;\n" + sqlScript("install.sql")))
        unexpected = *install;
    } else if (failure->find("loosetype: not uninstalled: sessions ") != std::string::npos ||
               failure->find("loosetype: not uninstalled: the server counts prepared statements") !=
                   std::string::npos) {
      ++refused;  // the other refusal: a closed session's statements not yet freed
    } else if (failure->find("loosetype: uninstall stopped after ") != std::string::npos) {
      ++stopped;  // run again, as the message says, until the set is gone
      drops.push_back(run);
    } else {
      unexpected = *failure;
    }
    quiet = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  done = true;
  for (std::thread &caller : callers) caller.join();
  // An uninstall may have stopped part way.
  dba()->query("SET @loosetype_install_anyway = 1;\n" + sqlScript("install.sql"));

  long long racedDrops = 0;
  for (int t = 0; t < CALLERS; ++t)
    for (const Span &connection : renamed[t]) {
      const bool duringDrop = std::any_of(drops.begin(), drops.end(), [&](const Span &run) {
        return connection.from <= run.to && run.from <= connection.to;
      });
      if (duringDrop) {
        ++seen[t].absent;
        ++racedDrops;
      } else if (seen[t].errors++ == 0) {
        seen[t].firstError =
            "Can't load function '*' in a session connected while no uninstall dropped";
      }
    }
  Load total;
  for (const Load &load : seen) total.add(load);
  std::cout << "callers: " << total.scans << " scans, " << total.wrong << " wrong, " << total.absent
            << " refused for absent functions (" << racedDrops
            << " of them by '*', connected during a drop), " << total.errors
            << " other failures; uninstalls: " << dropped << " dropped the set, " << stopped
            << " stopped part way for a session that connected meanwhile, " << refused
            << " refused\n";
  EXPECT_EQ(unexpected, "");
  EXPECT_EQ(total.wrong, 0);
  EXPECT_EQ(total.errors, 0) << total.firstError;
  EXPECT_GT(dropped, 0) << "no uninstall found the callers gone";
  EXPECT_GT(refused, 0) << "no uninstall met a caller";
  Connection sql;
  EXPECT_TRUE(sql.alive());
  EXPECT_EQ(registered(sql), ALL_FUNCTIONS);
  EXPECT_EQ(stored(sql), "42 43");
  sql.query("DROP DATABASE loosetype_shop");
  EXPECT_EQ(serverLog().find("got signal"), std::string::npos) << serverLog();
}

}  // namespace
