// SPDX-License-Identifier: Apache-2.0
// The library on an asynchronous primary and replica, of MariaDB or of MySQL:
// registration and rows written with the functions reach the replica in every
// binary log format, and the replica's SQL thread survives every step a DBA
// takes.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cluster/cluster.h"
#include "tests/support/under_load.h"

namespace {

using namespace loosetype::test;

const std::vector<std::string> FORMATS = {"STATEMENT", "MIXED", "ROW"};

class Replication : public ::testing::Test {
 protected:
  // Every test starts with the functions registered nowhere and the library
  // on both servers.
  void SetUp() override {
    putLibrary("replica");
    uninstall("primary", primary);
    primary = connect("primary");
    caughtUp();
    uninstall("replica", replica);
    replica = connect("replica");
  }

  // Waits until the replica has applied all that the primary logged; throws,
  // with the SQL thread's error, when it stops short. MariaDB's GTIDs are a
  // position in each domain, MySQL's a set of transactions.
  void caughtUp() {
    const std::string position =
        primary->value(mysql ? "SELECT @@gtid_executed" : "SELECT @@gtid_binlog_pos").value_or("");
    const std::string wait = mysql ? "WAIT_FOR_EXECUTED_GTID_SET" : "MASTER_GTID_WAIT";
    waitFor("the replica to reach " + position, [&] {
      if (const std::optional<std::string> error = sqlThread())
        throw std::runtime_error("the replica stopped short of " + position + ": " + *error);
      return replica->value("SELECT " + wait + "('" + position + "', 1)") == "0";
    });
  }

  // SHOW REPLICA STATUS, its thread columns named as MySQL names them
  // (Replica_SQL_Running): MariaDB keeps the names Slave_.
  std::map<std::string, std::optional<std::string>> replicaStatus() {
    const auto shown = replica->record("SHOW REPLICA STATUS");
    auto status = shown;
    for (const auto &[column, value] : shown)
      if (column.rfind("Slave_", 0) == 0) status["Replica_" + column.substr(6)] = value;
    return status;
  }

  // The SQL thread's error ("1126: Can't open ..."), or nothing while it runs.
  std::optional<std::string> sqlThread() {
    auto status = replicaStatus();
    if (status["Replica_SQL_Running"] == "Yes" && status["Last_SQL_Errno"] == "0")
      return std::nullopt;
    return status["Last_SQL_Errno"].value_or("?") + ": " + status["Last_SQL_Error"].value_or("");
  }

  // Runs install.sql, or the uninstall, on the primary in a binary log format.
  void installOnPrimary(const std::string &format) {
    primary->query("SET SESSION binlog_format = " + format + ";" + sqlScript("install.sql"));
  }
  void uninstallOnPrimary(const std::string &format) {
    uninstall("primary", primary, "SET SESSION binlog_format = " + format);
    primary = connect("primary");
  }

  std::unique_ptr<Connection> primary = connect("primary"), replica = connect("replica");
  const bool mysql = isMySql(*primary);
};

TEST_F(Replication, RegistrationReachesTheReplicaAndEveryStepKeepsItRunning) {
  for (const std::string &format : FORMATS) {
    SCOPED_TRACE(format);
    installOnPrimary(format);
    caughtUp();
    EXPECT_EQ(registered(*replica), ALL_FUNCTIONS);
    EXPECT_EQ(calls(*replica), ANSWERS);
    // A second install leaves every registration as it is.
    installOnPrimary(format);
    caughtUp();
    EXPECT_EQ(calls(*replica), ANSWERS);
    uninstallOnPrimary(format);
    caughtUp();
    EXPECT_EQ(registered(*replica), "");
    uninstallOnPrimary(format);
    caughtUp();
    EXPECT_EQ(sqlThread(), std::nullopt);
  }
}

// In STATEMENT format the replica calls the functions itself (the primary
// warns that the statement is unsafe); MIXED and ROW send it the rows.
TEST_F(Replication, RowsWrittenWithTheFunctionsAreTheSameOnTheReplica) {
  primary->query(sqlScript("install.sql"));
  for (const std::string &format : FORMATS) {
    SCOPED_TRACE(format);
    const std::string database = "loosetype_" + format;
    primary->query("SET SESSION binlog_format = " + format);
    const Row start = primary->query(mysql ? "SHOW BINARY LOG STATUS" : "SHOW MASTER STATUS")[0];
    writeWithTheFunctions(*primary, database);
    const std::vector<Row> warnings = primary->query("SHOW WARNINGS");
    const bool unsafe = !warnings.empty() && warnings[0][1] == "1592";
    EXPECT_EQ(unsafe, format == "STATEMENT");
    bool rows = false;
    for (const Row &event : primary->query("SHOW BINLOG EVENTS IN '" + start[0].value() +
                                           "' FROM " + start[1].value()))
      rows = rows || event[2].value_or("").find("_rows") != std::string::npos;  // Write_rows...
    EXPECT_EQ(rows, format != "STATEMENT");
    caughtUp();
    EXPECT_EQ(checksum(*replica, database), checksum(*primary, database));
    EXPECT_EQ(answered(*primary, database), "6/4/7");
  }
}

// The replica's own registration is left as it is, not refused, when the
// primary's install arrives.
TEST_F(Replication, AReplicaThatRegisteredTheFunctionsItselfKeepsRunning) {
  replica->query(sqlScript("install.sql"));
  primary->query(sqlScript("install.sql"));
  caughtUp();
  EXPECT_EQ(sqlThread(), std::nullopt);
  EXPECT_EQ(calls(*replica), ANSWERS);
}

TEST_F(Replication, AReplicaWithoutTheLibraryStopsAndRecoversOnceItIsThere) {
  removeLibrary("replica");
  primary->query(sqlScript("install.sql"));
  // The SQL thread shows its error a moment before it shows itself stopped:
  // wait for both.
  std::optional<std::string> stopped;
  waitFor("the replica's SQL thread to stop", [&] {
    stopped = sqlThread();
    return stopped.has_value() && replicaStatus()["Replica_SQL_Running"] == "No";
  });
  EXPECT_EQ(stopped.value().substr(0, 6), "1126: ") << *stopped;
  EXPECT_EQ(replicaStatus()["Replica_IO_Running"], "Yes");
  EXPECT_EQ(registered(*replica), "");

  putLibrary("replica");
  replica->query("START REPLICA");
  caughtUp();
  EXPECT_EQ(sqlThread(), std::nullopt);
  EXPECT_EQ(registered(*replica), ALL_FUNCTIONS);
  EXPECT_EQ(calls(*replica), ANSWERS);
}

// The replica applies the primary's install.sql while its own clients scan
// with the functions: none of them sees an answer change or an error.
TEST_F(Replication, AReplicaAppliesInstallUnderItsClientsLoadChangingNoAnswer) {
  primary->query(sqlScript("install.sql"));
  writeWithTheFunctions(*primary, "loosetype_load");
  caughtUp();
  const std::string scan =
      "SELECT IsDate(raw), IsNumeric(raw), ymdToDate(y, m, d), IsDate(id * 1000000 + 20231),"
      " ymdToDate(id, id, id) FROM loosetype_load.source ORDER BY id";
  const std::vector<Row> reference = replica->query(scan);
  const std::string install = sqlScript("install.sql");
  const Load load = scanWhile([] { return connect("replica"); }, scan, reference, 32,
                              [&] {
                                for (int run = 0; run < 200; ++run) primary->query(install);
                                caughtUp();
                              });
  EXPECT_EQ(load.wrong, 0);
  EXPECT_EQ(load.errors, 0) << load.firstError;
  EXPECT_GE(load.scans, 32);
  EXPECT_EQ(sqlThread(), std::nullopt);
  primary->query("DROP DATABASE loosetype_load");
}

}  // namespace
