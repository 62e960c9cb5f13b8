// SPDX-License-Identifier: Apache-2.0
// The library on a three-node Galera cluster: a registration on one node
// reaches all, a DROP FUNCTION stays on its node, a node without the library
// stays in the cluster without the functions until mended, and a node that
// restarts catches up by incremental state transfer with its functions.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cluster/cluster.h"

namespace {

using namespace loosetype::test;

// The times a text occurs in another.
int occurrences(const std::string &text, const std::string &part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class Galera : public ::testing::Test {
 protected:
  // Every test starts with the library on every node and the functions
  // registered on none; the uninstall must run on each node.
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) {
      putLibrary(name(i));
      uninstall(name(i), nodes_[i]);
    }
  }

  static std::string name(int i) { return "node" + std::to_string(i); }

  // A connection to node i whose reads wait until the node has applied all
  // that the cluster had committed before them.
  Connection &node(int i) {
    if (!nodes_[i]) {
      nodes_[i] = connect(name(i));
      nodes_[i]->query("SET SESSION wsrep_sync_wait = 15");
    }
    return *nodes_[i];
  }

  // Waits, boundedly, until a condition holds. What one node did reaches the
  // others a moment later: a call names its function when the statement is
  // parsed, before wsrep_sync_wait holds the statement back, so one made on
  // another node right after the registration may fail with error 1305; a
  // node writes its log after it has applied what it logs.
  static bool eventually(const std::function<bool()> &condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // Whether node i lists every name in its mysql.func, soon.
  bool registrationArrived(int i) {
    return eventually([&] { return registered(node(i)) == ALL_FUNCTIONS; });
  }

  std::string status(int i, const std::string &variable) {
    return node(i).query("SHOW GLOBAL STATUS LIKE '" + variable + "'")[0][1].value_or("");
  }

  // Stops node i and starts it again after running what happens meanwhile on
  // the others; answers how many incremental state transfers its log gained.
  int restart(int i, const std::function<void()> &meanwhile) {
    const int before = occurrences(serverLog(nodeDir(name(i))), "IST received");
    nodes_[i].reset();
    clusterScript("stop-node", name(i));
    meanwhile();
    clusterScript("start-node", name(i));
    return occurrences(serverLog(nodeDir(name(i))), "IST received") - before;
  }

  std::unique_ptr<Connection> nodes_[4];
};

TEST_F(Galera, OneInstallReachesEveryNodeAndADropStaysOnItsNode) {
  node(1).query(sqlScript("install.sql"));
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(registrationArrived(i)) << name(i);
    EXPECT_EQ(calls(node(i)), ANSWERS) << name(i);
  }

  node(2).query("DROP FUNCTION IsDate");
  EXPECT_EQ(registered(node(2)), allFunctionsBut("IsDate"));
  EXPECT_EQ(registered(node(1)), ALL_FUNCTIONS);
  EXPECT_EQ(registered(node(3)), ALL_FUNCTIONS);

  uninstall(name(1), nodes_[1]);
  EXPECT_EQ(registered(node(1)), "");
  EXPECT_EQ(registered(node(3)), ALL_FUNCTIONS);
  EXPECT_EQ(calls(node(3)), ANSWERS);

  uninstall(name(2), nodes_[2]);
  uninstall(name(3), nodes_[3]);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(registered(node(i)), "") << name(i);
}

TEST_F(Galera, ANodeWithoutTheLibraryStaysSyncedWithoutTheFunctionsUntilMended) {
  removeLibrary("node3");
  // One line a statement, however long the statement (the log cuts it).
  const std::string refusal = "Ignoring error 'Can't open shared library 'loosetype.so'";
  const int refused = occurrences(serverLog(nodeDir("node3")), refusal);
  node(1).query(sqlScript("install.sql"));
  // The other nodes apply the registration after node 1 has answered; a
  // call there parses the name before any wait for the cluster, so wait
  // for the registration to arrive (or to be refused) first.
  waitFor("node 3's three refusals", [&] {
    return occurrences(serverLog(nodeDir("node3")), "Error_code: 1126") - refused == 3;
  });
  EXPECT_EQ(calls(node(1)), ANSWERS);
  ASSERT_TRUE(registrationArrived(2));
  EXPECT_EQ(calls(node(2)), ANSWERS);
  EXPECT_EQ(registered(node(3)), "");
  EXPECT_EQ(calls(node(3)), "FUNCTION IsDate does not exist");
  EXPECT_EQ(status(3, "wsrep_local_state_comment"), "Synced");
  EXPECT_EQ(status(3, "wsrep_cluster_size"), "3");
  EXPECT_TRUE(eventually([&] {
    return occurrences(serverLog(nodeDir("node3")), refusal) - refused == 3;
  })) << serverLog(nodeDir("node3"));

  // Galera sends rows, so the node takes the functions' answers all the same.
  writeWithTheFunctions(node(1), "loosetype_unmended");
  EXPECT_EQ(checksum(node(3), "loosetype_unmended"), checksum(node(1), "loosetype_unmended"));
  EXPECT_EQ(answered(node(3), "loosetype_unmended"), "6/4/7");

  putLibrary("node3");
  node(2).query(sqlScript("install.sql"));
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(registrationArrived(i)) << name(i);
    EXPECT_EQ(calls(node(i)), ANSWERS) << name(i);
  }
}

// The first restart is an upgrade of one node: another build renamed over
// its file, whose answers (7 7 variant) show which code the node runs.
TEST_F(Galera, ARestartedNodeKeepsTheFunctionsAndCatchesUpByIst) {
  node(1).query(sqlScript("install.sql"));
  putLibrary("node3", LOOSETYPE_VARIANT);
  EXPECT_EQ(restart(3, [&] { writeWithTheFunctions(node(1), "loosetype_restart"); }), 1);
  EXPECT_EQ(status(3, "wsrep_local_state_comment"), "Synced");
  EXPECT_EQ(registered(node(3)), ALL_FUNCTIONS);
  EXPECT_EQ(calls(node(3)), "7 7 variant");
  EXPECT_EQ(calls(node(1)), ANSWERS);
  EXPECT_EQ(checksum(node(3), "loosetype_restart"), checksum(node(1), "loosetype_restart"));

  // A registration made while the node was away comes with the transfer.
  uninstall(name(3), nodes_[3]);
  putLibrary("node3");
  EXPECT_EQ(restart(3, [&] { node(1).query(sqlScript("install.sql")); }), 1);
  EXPECT_EQ(registered(node(3)), ALL_FUNCTIONS);
  EXPECT_EQ(calls(node(3)), ANSWERS);
}

}  // namespace
