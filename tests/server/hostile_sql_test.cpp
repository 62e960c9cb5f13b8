// SPDX-License-Identifier: Apache-2.0
// Hostile arguments through SQL: texts from one byte to a megabyte, binary
// and zero bytes, the extremes of BIGINT, every argument type and NULL, in
// every position. The server stays up, and each answer is the library's own
// answer on the value the server passed.
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/call.h"
#include "tests/support/client.h"
#include "tests/support/entry_table.h"

namespace {

using namespace loosetype::test;

// How the server passes an expression to a loadable function.
enum class Kind { TEXT, INTEGER, REAL, DECIMAL, NULL_ };

struct Hostile {
  std::string expression;
  Kind kind;
};

// The argument the server hands the library for the expression.
Arg argumentOf(Connection &sql, const Hostile &h) {
  const std::optional<std::string> value = sql.value("SELECT " + h.expression);
  switch (h.kind) {
    case Kind::TEXT: return Text(value.value());
    case Kind::INTEGER:  // unsigned values come as the same 64 bits
      return Int(static_cast<long long>(value->front() == '-'
                                            ? std::strtoll(value->c_str(), nullptr, 10)
                                            : std::strtoull(value->c_str(), nullptr, 10)));
    case Kind::REAL: return Real(std::strtod(value->c_str(), nullptr));
    case Kind::DECIMAL: return Decimal(value.value());
    case Kind::NULL_: break;
  }
  return Null();
}

class HostileSql : public ::testing::TestWithParam<Function> {
 protected:
  static void SetUpTestSuite() {
    Connection c;
    prepareServer(c);
  }
  Connection sql;
};

TEST_P(HostileSql, EveryAnswerIsTheLibrarysAndTheServerStaysUp) {
  const Function &f = GetParam();
  const std::vector<std::string> sample = f.sampleArguments();
  std::vector<Hostile> cases = {
      {"NULL", Kind::NULL_},
      {"CAST(NULL AS SIGNED)", Kind::NULL_},
      {"9223372036854775807", Kind::INTEGER},
      {"-9223372036854775808", Kind::INTEGER},
      {"CAST(18446744073709551615 AS UNSIGNED)", Kind::INTEGER},
      {"0", Kind::INTEGER},
      {"1e308", Kind::REAL},
      {"-0e0", Kind::REAL},
      {"99999999999999999999999999999999999999.99", Kind::DECIMAL},
      {"-0.0", Kind::DECIMAL},
      {"DATE'2023-12-25'", Kind::TEXT},
      {"TIME'10:30:00'", Kind::TEXT},
      {"''", Kind::TEXT},
      {"CHAR(0)", Kind::TEXT},
      {"CHAR(0, 0, 0, 0)", Kind::TEXT},
      {"CONCAT('2023-12-25', CHAR(0), 'x')", Kind::TEXT},
      {"CONCAT(CHAR(0), '2023-12-25')", Kind::TEXT},
      {"CONCAT('12', CHAR(0), '34')", Kind::TEXT},
      {"UNHEX('FF80A0C2A0E3808000')", Kind::TEXT},
      {"UNHEX('20323032332D31322D3235A0')", Kind::TEXT},
      {"CONCAT(REPEAT(' ', 100000), '2023-12-25', REPEAT(' ', 100000))", Kind::TEXT},
      {"REPEAT(CHAR(9), 1048576)", Kind::TEXT},
  };
  for (int bytes : {1, 2, 4, 6, 8, 30, 31, 32, 255, 256, 65535, 65536, 1048576}) {
    cases.push_back({"REPEAT('9', " + std::to_string(bytes) + ")", Kind::TEXT});
    cases.push_back({"REPEAT('1-', " + std::to_string(bytes / 2 + 1) + ")", Kind::TEXT});
  }
  // A megabyte of random bytes, sent by the client.
  std::mt19937 random(7);
  std::string noise(1 << 20, '\0');
  for (char &c : noise) c = static_cast<char>(random());
  cases.push_back({hexLiteral(noise), Kind::TEXT});

  for (const Hostile &h : cases) {
    const std::string &e = h.expression;
    const std::string shown = e.substr(0, 80);
    const Arg arg = argumentOf(sql, h);
    // In every place at once (the call of place `arity`), then in each place
    // alone beside the sample's other arguments.
    std::string select;
    Row expected;
    for (unsigned call = f.arity > 1 ? 0 : f.arity; call <= f.arity; ++call) {
      std::string listed;
      std::vector<Arg> args;
      for (unsigned place = 0; place < f.arity; ++place) {
        const bool hostile = call == f.arity || call == place;
        listed += (place ? ", " : "") + (hostile ? e : sample[place]);
        args.push_back(hostile ? arg : argumentOfLiteral(sample[place]));
      }
      select += (select.empty() ? "SELECT " : ", ") + std::string(f.name) + "(" + listed + ")";
      expected.push_back(answerOf(f, args));
    }
    const std::vector<Row> rows = sql.query(select);
    ASSERT_EQ(rows.size(), 1u) << shown;
    EXPECT_EQ(rows[0], expected) << shown;
  }
  EXPECT_TRUE(sql.alive());
  EXPECT_EQ(serverLog().find("[ERROR]"), std::string::npos) << serverLog();
}

INSTANTIATE_TEST_SUITE_P(Functions, HostileSql, testing::ValuesIn(FUNCTIONS), FunctionName());

}  // namespace
