// SPDX-License-Identifier: Apache-2.0
// The decimal point of a server started in a comma locale, which the README
// names as the point whatever the locale: the server's own process
// environment is read, which no golden file holds. What the README says of
// where the server allows the functions, the types their answers take and
// the SQL recipes (docs/recipes.md) are golden files (tests/mtr/t/
// where_allowed_*.test, recipes.test). ctest starts this program's server
// with LC_ALL=de_DE.UTF-8.
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/client.h"

namespace {

using namespace loosetype::test;

class WhereAllowed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Connection c;
    prepareServer(c);
  }
  Connection sql;
};

// The server's process environment, one variable a line, each after a line
// break (the first too: the order is the starting shell's).
std::string serverEnvironment() {
  std::ifstream pid(std::string(std::getenv("LOOSETYPE_SERVER_DIR")) + "/mysqld.pid");
  std::string id;
  pid >> id;
  std::ifstream environ("/proc/" + id + "/environ");
  std::stringstream text;
  text << environ.rdbuf();
  std::string lines = "\n" + text.str();
  for (char &c : lines)
    if (c == '\0') c = '\n';
  return lines;
}

TEST_F(WhereAllowed, TheDecimalPointIsThePointInACommaLocalesServer) {
  // The locale exists here and reads a comma, and the server was started in it.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  // This makes sure the locale really changes the decimal point; otherwise the answers below would
  // prove nothing.
  EXPECT_EQ(*std::localeconv()->decimal_point, ',');
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
  EXPECT_NE(serverEnvironment().find("\nLC_ALL=de_DE.UTF-8\n"), std::string::npos);
  // "01" is two answers side by side: 0 for '1,5' and 1 for '1.5'.
  EXPECT_EQ(sql.value("SELECT CONCAT(IsNumeric('1,5'), IsNumeric('1.5'))"), "01");
}

}  // namespace
