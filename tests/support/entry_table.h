// SPDX-License-Identifier: Apache-2.0
// A call of any function on any arguments, answered as the client prints it,
// with what it must not do checked: for the tests that link the library.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/row_call.h"

namespace loosetype::test {

// Calls the function's row function (callRow) and answers what the client
// prints, or nothing for SQL NULL.
inline std::optional<std::string> answerOf(const Function &f, Call &call) {
  RowCall made = callRow(f, call);
  EXPECT_EQ(made.broken, "");
  return made.answer;
}

inline std::optional<std::string> answerOf(const Function &f, const std::vector<Arg> &args) {
  Call call(args);
  return answerOf(f, call);
}

}  // namespace loosetype::test
