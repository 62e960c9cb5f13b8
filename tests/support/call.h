// SPDX-License-Identifier: Apache-2.0
// The row functions called as the server calls them, with the checks of what
// they must leave alone.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/host_call.h"

namespace loosetype::test {

// Calls an INTEGER row function on one argument and answers its value. The
// flags it must never write are checked to be as they were.
template <typename RowFunction>
long long callInteger(RowFunction row, const Arg &arg) {
  const IntegerCall made = integerCall(row, arg);
  EXPECT_EQ(made.is_null, UNTOUCHED) << "wrote through is_null";
  EXPECT_EQ(made.error, UNTOUCHED) << "wrote through error";
  return made.answer;
}
inline long long callIsDate(const Arg &arg) { return callInteger(IsDate, arg); }
inline long long callIsNumeric(const Arg &arg) { return callInteger(IsNumeric, arg); }

// One row of an INTEGER function's table of cases.
struct IntegerCase {
  Arg arg;
  long long answer;
};

template <typename RowFunction>
void expectAnswers(RowFunction row, const std::vector<IntegerCase> &cases) {
  for (const IntegerCase &c : cases)
    EXPECT_EQ(callInteger(row, c.arg), c.answer)
        << "type " << c.arg.type << ", bytes \"" << c.arg.bytes << '"';
}

// Calls ymdToDate on three arguments; answers the text, or nothing for SQL
// NULL, once its answer, length and flags are checked to agree.
inline std::optional<std::string> callYmdToDate(const Arg &year, const Arg &month, const Arg &day) {
  const StringCall made = ymdToDateCall(year, month, day);
  EXPECT_EQ(made.answer, made.result.data());
  EXPECT_EQ(made.error, UNTOUCHED) << "wrote through error";
  if (made.is_null == 1) {
    EXPECT_EQ(made.length, 0u);
  } else {
    EXPECT_EQ(made.is_null, 0);
    EXPECT_LT(made.length, RESULT_SIZE);
    EXPECT_EQ(std::strlen(made.answer), made.length) << "length does not match the text";
  }
  return made.text();
}

}  // namespace loosetype::test
