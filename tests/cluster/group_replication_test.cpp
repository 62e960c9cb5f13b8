// SPDX-License-Identifier: Apache-2.0
// The library on a three-member MySQL Group Replication group in
// single-primary mode: what the primary registers reaches every member, a
// member without the library leaves the group until mended, and a new build
// goes onto the group one member at a time.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cluster/cluster.h"

namespace {

using namespace loosetype::test;

const std::string VARIANT = "7 7 variant";  // what the other build answers

class GroupReplication : public ::testing::Test {
 protected:
  // Every test starts with the library on every member, every member in the
  // group and the functions registered nowhere.
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) {
      putLibrary(name(i));
      if (state(i) != "ONLINE") rejoin(i);
    }
    uninstall(name(primaryIndex()), members_[primaryIndex()]);
    synced();
  }

  static std::string name(int i) { return "node" + std::to_string(i); }

  Connection &member(int i) {
    if (!members_[i]) members_[i] = connect(name(i));
    return *members_[i];
  }

  // The member's state in its own view of the group: ONLINE, RECOVERING,
  // ERROR, OFFLINE.
  std::string state(int i) {
    return member(i)
        .value(
            "SELECT IFNULL((SELECT MEMBER_STATE FROM performance_schema."
            "replication_group_members WHERE MEMBER_ID = @@server_uuid), 'OFFLINE')")
        .value_or("");
  }

  // The members in the member's view of the group, and how many of them are
  // ONLINE: "3/3".
  std::string online(int i) {
    return member(i)
        .value(
            "SELECT CONCAT(SUM(MEMBER_STATE = 'ONLINE'), '/', COUNT(*)) FROM "
            "performance_schema.replication_group_members")
        .value_or("");
  }

  // The member that takes writes, found by asking each: a secondary is
  // super_read_only.
  int primaryIndex() {
    for (int i = 1; i <= 3; ++i)
      if (state(i) == "ONLINE" && member(i).value("SELECT @@super_read_only") == "0") return i;
    throw std::runtime_error("no member of the group takes writes");
  }
  Connection &primary() { return member(primaryIndex()); }
  int secondaryIndex() { return primaryIndex() % 3 + 1; }

  // Waits until every ONLINE member has applied all that the primary has.
  void synced() {
    const std::string executed = primary().value("SELECT @@gtid_executed").value_or("");
    for (int i = 1; i <= 3; ++i) {
      if (state(i) != "ONLINE") continue;
      waitFor(name(i) + " to apply " + executed, [&] {
        return member(i).value("SELECT WAIT_FOR_EXECUTED_GTID_SET('" + executed + "', 1)") == "0";
      });
    }
  }

  // What a DBA does to a member that left the group: start Group Replication
  // on it again, then wait until it has caught up and is ONLINE.
  void rejoin(int i) {
    member(i).query("STOP GROUP_REPLICATION; START GROUP_REPLICATION");
    waitFor(name(i) + " to be ONLINE", [&] { return state(i) == "ONLINE"; });
  }

  // Stops the member's server and starts it again; cluster.sh brings it back
  // into the group and waits until it is ONLINE.
  void restart(int i) {
    members_[i].reset();
    clusterScript("stop-node", name(i));
    clusterScript("start-node", name(i));
  }

  std::unique_ptr<Connection> members_[4];
};

// Group Replication sends rows and DDL alike through the group: the DROP
// reaches every member too, unlike on Galera.
TEST_F(GroupReplication, WhatThePrimaryRegistersOrWritesReachesEveryMember) {
  primary().query(sqlScript("install.sql"));
  writeWithTheFunctions(primary(), "loosetype_group");
  synced();
  const std::string written = checksum(primary(), "loosetype_group");
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(name(i));
    EXPECT_EQ(registered(member(i)), ALL_FUNCTIONS);
    EXPECT_EQ(calls(member(i)), ANSWERS);
    EXPECT_EQ(checksum(member(i), "loosetype_group"), written);
  }
  EXPECT_EQ(answered(primary(), "loosetype_group"), "6/4/7");

  // A secondary takes no registration of its own.
  const std::optional<std::string> refused =
      member(secondaryIndex()).failure(sqlScript("install.sql"));
  EXPECT_NE(refused.value_or("").find("super-read-only"), std::string::npos) << *refused;

  primary().query("DROP DATABASE loosetype_group");
  uninstall(name(primaryIndex()), members_[primaryIndex()]);
  synced();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(registered(member(i)), "") << name(i);
}

TEST_F(GroupReplication, AMemberWithoutTheLibraryLeavesTheGroupUntilMended) {
  const int away = secondaryIndex();
  removeLibrary(name(away));
  primary().query(sqlScript("install.sql"));
  // The member shows its state a moment before it makes itself read-only:
  // wait for both.
  waitFor(name(away) + " to leave the group", [&] {
    return state(away) == "ERROR" && member(away).value("SELECT @@super_read_only") == "1";
  });
  EXPECT_EQ(member(away)
                .value("SELECT LAST_ERROR_NUMBER FROM performance_schema."
                       "replication_applier_status_by_worker WHERE CHANNEL_NAME = "
                       "'group_replication_applier' AND LAST_ERROR_NUMBER <> 0 LIMIT 1")
                .value_or(""),
            "1126");
  EXPECT_EQ(registered(member(away)), "");
  // The others see it leave, and go on as a group of two.
  waitFor("the group to see " + name(away) + " leave",
          [&] { return online(primaryIndex()) == "2/2"; });
  EXPECT_EQ(calls(primary()), ANSWERS);

  putLibrary(name(away));
  rejoin(away);
  synced();
  EXPECT_EQ(online(away), "3/3");
  EXPECT_EQ(registered(member(away)), ALL_FUNCTIONS);
  EXPECT_EQ(calls(member(away)), ANSWERS);
}

// Each member loads the file in its plugin directory when it starts, with no
// new registration; the primary goes last, and the group elects another
// while it restarts.
TEST_F(GroupReplication, ANewBuildGoesOntoTheGroupOneMemberAtATime) {
  primary().query(sqlScript("install.sql"));
  synced();
  const int first = primaryIndex();
  const std::vector<int> order = {first % 3 + 1, (first + 1) % 3 + 1, first};
  for (size_t done = 0; done < order.size(); ++done) {
    const int upgraded = order[done];
    SCOPED_TRACE(name(upgraded));
    putLibrary(name(upgraded), LOOSETYPE_VARIANT);
    restart(upgraded);
    EXPECT_EQ(online(upgraded), "3/3");
    EXPECT_EQ(registered(member(upgraded)), ALL_FUNCTIONS);
    for (size_t k = 0; k < order.size(); ++k)
      EXPECT_EQ(calls(member(order[k])), k <= done ? VARIANT : ANSWERS) << name(order[k]);
  }
  EXPECT_NE(primaryIndex(), first);
}

}  // namespace
