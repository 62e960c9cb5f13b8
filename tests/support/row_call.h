// SPDX-License-Identifier: Apache-2.0
// Each function's entry points, beside its row of tests/support/functions.h,
// and a call of any of them on any arguments, answered as the client prints
// it: for the programs that link the library, the fuzz targets among them
// (no GoogleTest here; tests/support/entry_table.h checks through it).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/entry_points.h"
#include "tests/support/functions.h"
#include "tests/support/host_call.h"

namespace loosetype::test {

using Init = bool (*)(host::UDF_INIT *, host::UDF_ARGS *, char *);
using Deinit = void (*)(host::UDF_INIT *);
using IntegerRow = long long (*)(host::UDF_INIT *, host::UDF_ARGS *, char *, char *);
using RealRow = double (*)(host::UDF_INIT *, host::UDF_ARGS *, char *, char *);
using StringRow = char *(*)(host::UDF_INIT *, host::UDF_ARGS *, char *, unsigned long *, char *,
                            char *);

// One function's entry points: its initialiser, finaliser and the row
// function of its kind (the others null).
struct EntryPoints {
  Init init;
  Deinit deinit;
  IntegerRow integer;
  RealRow real;
  StringRow string;
};
inline EntryPoints entryPoints(Init init, Deinit deinit, IntegerRow row) {
  return {init, deinit, row, nullptr, nullptr};
}
inline EntryPoints entryPoints(Init init, Deinit deinit, RealRow row) {
  return {init, deinit, nullptr, row, nullptr};
}
inline EntryPoints entryPoints(Init init, Deinit deinit, StringRow row) {
  return {init, deinit, nullptr, nullptr, row};
}

// In the order of FUNCTIONS.
inline const std::vector<EntryPoints> ENTRY_POINTS = {
#define LOOSETYPE_FUNCTION(NAME, ...) entryPoints(NAME##_init, NAME##_deinit, NAME),
#include "loosetype_functions.def"
#undef LOOSETYPE_FUNCTION
};

inline const EntryPoints &entryPointsOf(const Function &f) {
  std::size_t i = 0;
  while (std::strcmp(FUNCTIONS[i].name, f.name) != 0) ++i;
  return ENTRY_POINTS[i];
}

// The argument a sample's SQL literal stands for: a text, or an integer.
inline Arg argumentOfLiteral(const std::string &literal) {
  if (literal[0] == '\'') return Text(literal.substr(1, literal.size() - 2));
  return Int(std::strtoll(literal.c_str(), nullptr, 10));
}

// One call of a row function: what the client prints, or nothing for SQL
// NULL, and what the call did that it must not, or nothing.
struct RowCall {
  std::optional<std::string> answer;
  std::string broken;
};

// Calls the function's row function, as the server does after its
// initialiser. A text answer goes into a buffer of its declared length and a
// terminator, whose bytes after it are checked to be as they were, and so
// are the flags it must leave alone. No page is guarded here: the threads
// test calls from threads of its own, where the guarded pages' thread_local
// store faulted in the MinGW build under Wine.
inline RowCall callRow(const Function &f, Call &call) {
  const EntryPoints &e = entryPointsOf(f);
  host::UDF_INIT init{};
  char is_null = 0, error = UNTOUCHED;
  RowCall made;
  if (e.integer != nullptr) {
    made.answer = std::to_string(e.integer(&init, call.args(), &is_null, &error));
  } else if (e.real != nullptr) {
    const double value = e.real(&init, call.args(), &is_null, &error);
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, value);
      if (std::strtod(text, nullptr) == value) break;
    }
    made.answer = text;
  } else {
    constexpr std::size_t PAST = 16;
    std::string result(f.max_length + 1 + PAST, '#');
    unsigned long length = 0;
    const char *text = e.string(&init, call.args(), &result[0], &length, &is_null, &error);
    if (result.substr(f.max_length + 1) != std::string(PAST, '#'))
      made.broken += std::string(f.name) + " wrote past its declared length; ";
    if (text != nullptr) made.answer = std::string(text, length);
  }
  if (error != UNTOUCHED) made.broken += std::string(f.name) + " wrote through error; ";
  if (is_null) made.answer.reset();
  return made;
}

inline RowCall callRow(const Function &f, const std::vector<Arg> &args) {
  Call call(args);
  return callRow(f, call);
}

}  // namespace loosetype::test
