// SPDX-License-Identifier: Apache-2.0
// The SQL functions as every test that covers them all sees them: one row
// each, written by the build from cmake/Functions.cmake, so that a function
// added there is in every such test, under its own name. Entry points are in
// tests/support/entry_table.h, for the programs that link the library.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace loosetype::test {

enum class Returns { INTEGER, REAL, STRING };

struct Function {
  const char *name;
  Returns returns;
  unsigned arity;
  // What its initialiser declares.
  char maybe_null;
  unsigned long max_length;
  const char *sample;  // the SQL literals of one call's arguments: "23, 1, 5"
  const char *answer;  // what the client prints for that call

  // The sample call as SQL: "ymdToDate(23, 1, 5)".
  std::string call() const { return std::string(name) + "(" + sample + ")"; }
  // The sample's arguments, one SQL literal each: a number, or a text in
  // single quotes (with no quote in it).
  std::vector<std::string> sampleArguments() const {
    const std::string s = sample;
    std::vector<std::string> literals;
    for (std::size_t at = 0; at < s.size(); at = s.find_first_not_of(", ", at)) {
      const std::size_t end = s[at] == '\'' ? s.find('\'', at + 1) + 1 : s.find(',', at);
      literals.push_back(s.substr(at, end - at));
      at = end == std::string::npos ? s.size() : end;
    }
    return literals;
  }
};

inline const std::vector<Function> FUNCTIONS = {
#define LOOSETYPE_FUNCTION(NAME, RETURNS, ARITY, MAYBE_NULL, MAX_LENGTH, SAMPLE, ANSWER) \
  {#NAME, Returns::RETURNS, ARITY, MAYBE_NULL, MAX_LENGTH, SAMPLE, ANSWER},
#include "loosetype_functions.def"
#undef LOOSETYPE_FUNCTION
};

// How GoogleTest shows a function in a test's parameters.
inline void PrintTo(const Function &f, std::ostream *os) { *os << f.name; }

// GoogleTest's name of a test of one function: the function's name.
struct FunctionName {
  template <typename Info>
  std::string operator()(const Info &info) const {
    return info.param.name;
  }
};

// Every function's sample call, as the values of a SELECT, and their answers,
// space-separated: "IsDate('12/25/23'), ...", "1 1 2023-01-05".
inline std::string sampleCalls() {
  std::string calls;
  for (const Function &f : FUNCTIONS) calls += (calls.empty() ? "" : ", ") + f.call();
  return calls;
}
inline std::string sampleAnswers() {
  std::string answers;
  for (const Function &f : FUNCTIONS)
    answers += (answers.empty() ? "" : " ") + std::string(f.answer);
  return answers;
}

}  // namespace loosetype::test
