// The row functions called as the server calls them, with the checks of what
// they must leave alone.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/host_call.h"

namespace loosetype::test {

// What the row functions must leave alone.
constexpr char UNTOUCHED = 'u';

// Calls an INTEGER row function on one argument and answers its value. The
// flags it must never write are checked to be as they were.
template <typename RowFunction>
long long callInteger(RowFunction row, const Arg &arg) {
  Call call({arg});
  host::UDF_INIT init{};
  char is_null = UNTOUCHED, error = UNTOUCHED;
  const long long answer = row(&init, call.args(), &is_null, &error);
  EXPECT_EQ(is_null, UNTOUCHED) << "wrote through is_null";
  EXPECT_EQ(error, UNTOUCHED) << "wrote through error";
  return answer;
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

// Calls ymdToDate on three arguments with a result buffer of exactly its
// promise; answers the text, or nothing for SQL NULL.
inline std::optional<std::string> callYmdToDate(const Arg &year, const Arg &month,
                                                const Arg &day) {
  Call call({year, month, day});
  host::UDF_INIT init{};
  std::unique_ptr<char[]> result(new char[RESULT_SIZE]);
  unsigned long length = 99;
  char is_null = UNTOUCHED, error = UNTOUCHED;
  char *answer = ymdToDate(&init, call.args(), result.get(), &length, &is_null, &error);
  EXPECT_EQ(answer, result.get());
  EXPECT_EQ(error, UNTOUCHED) << "wrote through error";
  if (is_null == 1) {
    EXPECT_EQ(length, 0u);
    return std::nullopt;
  }
  EXPECT_EQ(is_null, 0);
  EXPECT_LT(length, RESULT_SIZE);
  EXPECT_EQ(std::strlen(answer), length) << "length does not match the text";
  return std::string(answer, length);
}

}  // namespace loosetype::test
