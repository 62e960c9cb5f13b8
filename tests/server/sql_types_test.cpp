// SPDX-License-Identifier: Apache-2.0
// The scripts sourced at the server's own client's prompt, through the
// project's client (scripts/server.sh client). What they register and
// remove, the functions' answers on the server's argument types and their
// initialisers' refusals are golden files (tests/mtr/t/scripts.test,
// answers.test).
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/client.h"

namespace {

using loosetype::test::Connection;
using loosetype::test::prepareServer;
using loosetype::test::uninstallScript;
using loosetype::test::UNTIL_ALONE;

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

}  // namespace
