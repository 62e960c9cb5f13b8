// SPDX-License-Identifier: Apache-2.0
// The functions as the plain C library reads and writes them: strtod,
// strtoll, snprintf and isspace, step by step as their rules say. The
// library's own scanning and formatting must answer exactly as these do, in
// any locale; the differential test and fuzz target hold them side by side,
// each function of cmake/Functions.cmake through its model in MODELS.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/content.h"
#include "tests/support/functions.h"
#include "tests/support/host_call.h"

namespace loosetype::reference {

using test::Arg;

inline bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The working copy: leading white space skipped, then a window of at most
// `window` bytes. A zero byte inside the window, or anything but white space
// after it, makes the argument unusable: nothing. Otherwise the window is
// copied and terminated, and the answer is the bytes it spans.
inline std::optional<std::size_t> copyWindow(const std::string &arg, std::size_t window,
                                             char *copy) {
  std::size_t k = 0;
  while (k < arg.size() && arg[k] != '\0' && space(arg[k])) ++k;
  const std::size_t n = std::min(arg.size() - k, window);
  if (std::memchr(arg.data() + k, '\0', n) != nullptr) return std::nullopt;
  for (std::size_t i = k + n; i < arg.size(); ++i)
    if (!space(arg[i])) return std::nullopt;
  std::memcpy(copy, arg.data() + k, n);
  copy[n] = '\0';
  return n;
}

inline char *trim(char *text) {
  while (*text != '\0' && space(*text)) ++text;
  char *end = text + std::strlen(text);
  while (end > text && space(end[-1])) --end;
  *end = '\0';
  return text;
}

inline long long widen(long long year) {
  return year > 999 ? year : year > 40 ? year + 1900 : year + 2000;
}

inline long long isValid(long long year, long long month, long long day) {
  if (month < 1 || month > 12 || year < 1753 || year > 9999) return 0;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  const long long last = month == 2 && leap ? 29 : days[month - 1];
  return day >= 1 && day <= last;
}

inline long long isDate(const Arg &arg) {
  if (arg.null) return 0;
  if (arg.type == host::INT_RESULT) {
    long long n;
    std::memcpy(&n, arg.bytes.data(), sizeof n);
    if (!((n >= 10000000 && n <= 99999999) || (n >= 100000 && n <= 999999))) return 0;
    return isValid(widen(n / 10000), n % 10000 / 100, n % 100);
  }
  if (arg.type != host::STRING_RESULT) return 0;
  char copy[DATE_WINDOW + 1];
  if (!copyWindow(arg.bytes, DATE_WINDOW, copy)) return 0;
  const char *text = trim(copy);
  std::size_t at[2] = {0, 0}, digits[3] = {0, 0, 0};
  int separators = 0;
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    if (std::strchr("-./", text[i]) != nullptr) {
      if (separators == 2) return 0;
      at[separators++] = i;
    } else if (text[i] >= '0' && text[i] <= '9') {
      ++digits[separators];
    } else {
      return 0;
    }
  }
  const std::size_t length = std::strlen(text);
  if (separators == 0) {
    if (length != 8 && length != 6) return 0;
    const long long n = std::strtoll(text, nullptr, 10);
    return isValid(widen(n / 10000), n % 10000 / 100, n % 100);
  }
  if (separators == 1 || digits[1] == 0 || digits[2] == 0) return 0;
  const long long f1 = digits[0] == 0 ? 0 : std::strtoll(text, nullptr, 10);
  const long long f2 = std::strtoll(text + at[0] + 1, nullptr, 10);
  const long long f3 = std::strtoll(text + at[1] + 1, nullptr, 10);
  // A first field of four or more digits is the year as written.
  return digits[0] >= 4 ? isValid(f1, f2, f3) : isValid(widen(f3), f1, f2);
}

inline long long isNumeric(const Arg &arg) {
  if (arg.null) return 0;
  if (arg.type == host::INT_RESULT || arg.type == host::REAL_RESULT ||
      arg.type == host::DECIMAL_RESULT)
    return 1;
  if (arg.type != host::STRING_RESULT) return 0;
  char copy[NUMBER_WINDOW + 1];
  const std::optional<std::size_t> n = copyWindow(arg.bytes, NUMBER_WINDOW, copy);
  if (!n) return 0;
  char *end;
  std::strtod(copy, &end);
  if (end == copy) return 0;
  while (space(*end)) ++end;
  if (static_cast<std::size_t>(end - copy) != *n) return 0;
  return std::strpbrk(copy, "xX") == nullptr;
}

inline std::optional<std::string> ymdToDate(const Arg &year, const Arg &month, const Arg &day) {
  for (const Arg *a : {&year, &month, &day})
    if (a->null || (a->type != host::STRING_RESULT && a->type != host::INT_RESULT))
      return std::nullopt;
  std::string answer;
  char scratch[32];
  if (year.type == host::INT_RESULT) {
    long long v;
    std::memcpy(&v, year.bytes.data(), sizeof v);
    // Wider than four characters: NULL, never cut.
    const int written = std::snprintf(scratch, sizeof scratch, "%lld", widen(v));
    if (written > static_cast<int>(YEAR_WINDOW)) return std::nullopt;
    answer = scratch;
  } else {
    if (!copyWindow(year.bytes, YEAR_WINDOW, scratch)) return std::nullopt;
    char *text = trim(scratch);
    if (*text == '\0') return std::nullopt;
    char *end;
    const long long v = std::strtoll(text, &end, 10);
    if (end != text && *end == '\0') {
      char formatted[32];
      std::snprintf(formatted, sizeof formatted, "%lld", widen(v));
      answer = formatted;
    } else {
      answer = text;
    }
  }
  for (const Arg *part : {&month, &day}) {
    answer += '-';
    char two[32];
    if (part->type == host::INT_RESULT) {
      long long v;
      std::memcpy(&v, part->bytes.data(), sizeof v);
      const int written = std::snprintf(two, sizeof two, "%02lld", v);
      if (v == 0 || written > static_cast<int>(MONTH_DAY_WINDOW)) return std::nullopt;
      answer += two;
    } else {
      if (!copyWindow(part->bytes, MONTH_DAY_WINDOW, two)) return std::nullopt;
      const std::string text = trim(two);
      if (text.empty() || text == "0" || text == "00") return std::nullopt;
      answer += text.size() == 1 ? "0" + text : text;
    }
  }
  return answer;
}

// Each function's model, named as the function is registered: its answer as
// the client prints it, or nothing for SQL NULL, for the function's own
// number of arguments.
namespace model {

inline std::optional<std::string> IsDate(const std::vector<Arg> &args) {
  return std::to_string(isDate(args[0]));
}
inline std::optional<std::string> IsNumeric(const std::vector<Arg> &args) {
  return std::to_string(isNumeric(args[0]));
}
inline std::optional<std::string> ymdToDate(const std::vector<Arg> &args) {
  return reference::ymdToDate(args[0], args[1], args[2]);
}

}  // namespace model

using Model = std::optional<std::string> (*)(const std::vector<Arg> &);

// In the order of test::FUNCTIONS, one for each function of
// cmake/Functions.cmake: a function added there without its model above
// stops the build here ("'NAME' is not a member of
// 'loosetype::reference::model'").
inline const std::vector<Model> MODELS = {
#define LOOSETYPE_FUNCTION(NAME, ...) &model::NAME,
#include "loosetype_functions.def"
#undef LOOSETYPE_FUNCTION
};

inline std::optional<std::string> answerOf(const test::Function &f, const std::vector<Arg> &args) {
  for (std::size_t i = 0; i < test::FUNCTIONS.size(); ++i)
    if (std::strcmp(test::FUNCTIONS[i].name, f.name) == 0) return MODELS[i](args);
  std::abort();
}

}  // namespace loosetype::reference
