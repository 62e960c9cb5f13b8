// SPDX-License-Identifier: Apache-2.0
// IsNumeric(expr): 1 when the argument is a number, or a text that reads
// wholly as a decimal floating-point number; 0 otherwise, NULL included.
//
// A text is read here as strtod reads it, in one pass over its content: a
// sign, digits with the current locale's radix character, an exponent with
// digits. The words INF, INFINITY, NAN and NAN(...) and a radix character of
// several bytes are rare, and are left to strtod itself. An 'x' is never
// read, so strtod's hexadecimal, which is no decimal number, is refused.
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <clocale>
#else
#include <langinfo.h>
#endif

#include "common/content.h"
#include "common/entry_points.h"
#include "common/host.h"
#include "common/initialiser.h"

using host::UDF_ARGS;
using host::UDF_INIT;
using loosetype::isDigit;
using loosetype::NUMBER_WINDOW;

namespace {

// Takes a text of at most NUMBER_WINDOW bytes; answers whether strtod, given
// it alone, reads all of it, and no 'x' or 'X' stands in it. Kept out of
// line, so that its copy takes no room in the frame of the common reading.
[[gnu::noinline, gnu::cold]] bool strtodReadsAll(const char *text, std::size_t length) {
  char copy[NUMBER_WINDOW + 1];
  if (length == 0 || length > NUMBER_WINDOW) return false;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  char *end;
  std::strtod(copy, &end);
  return end == copy + length && std::strpbrk(copy, "xX") == nullptr;
}

// Takes a text past its sign; answers whether it opens with INF or NAN, in
// any case, the only words strtod reads.
bool opensAWord(const char *p, const char *end) {
  if (end - p < 3) return false;
  const char word[3] = {static_cast<char>(p[0] | 0x20), static_cast<char>(p[1] | 0x20),
                        static_cast<char>(p[2] | 0x20)};
  return std::memcmp(word, "inf", 3) == 0 || std::memcmp(word, "nan", 3) == 0;
}

// The current locale's radix character, as strtod reads it. glibc's
// localeconv() fills one record that every thread shares, from the calling
// thread's locale, so a thread with a locale of its own (uselocale) can read
// another's radix there; nl_langinfo answers from the caller's own locale.
// Windows has no nl_langinfo, and its C runtime's localeconv() is the way.
const char *radixCharacter() {
#ifdef _WIN32
  return std::localeconv()->decimal_point;
#else
  return nl_langinfo(RADIXCHAR);
#endif
}

const char *skipDigits(const char *p, const char *end) {
  while (p < end && isDigit(*p)) ++p;
  return p;
}

const char *skipNonDigits(const char *p, const char *end) {
  while (p < end && !isDigit(*p)) ++p;
  return p;
}

// Takes a text argument's content: no outer white space, at most
// NUMBER_WINDOW bytes, perhaps zero bytes (which no number holds); answers
// whether strtod reads all of it as one decimal number.
bool isNumber(const char *text, std::size_t length) {
  const char *p = text, *const end = text + length;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char *const mantissa = p;
  p = skipDigits(p, end);
  std::size_t digits = static_cast<std::size_t>(p - mantissa);
  if (digits == 0 && opensAWord(p, end)) return strtodReadsAll(text, length);

  // The radix character is the current locale's, which may change at any
  // time: asked once, of a call that meets a byte that could be it. With no
  // digit read and none left, no radix makes a number, and none is asked.
  if (p < end && *p != 'e' && *p != 'E') {
    if (digits == 0 && skipNonDigits(p, end) == end) return false;
    const char *radix = radixCharacter();
    if (*p != radix[0]) return false;
    if (radix[1] != '\0') return strtodReadsAll(text, length);
    const char *const fraction = ++p;
    p = skipDigits(p, end);
    digits += static_cast<std::size_t>(p - fraction);
  }
  if (digits == 0) return false;
  if (p == end) return true;
  if (*p != 'e' && *p != 'E') return false;
  // An exponent counts only with a digit in it; without one, strtod stops
  // before the 'e', which is then left over.
  ++p;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  if (p == end || !isDigit(*p)) return false;
  return skipDigits(p, end) == end;
}

// Takes a text argument; answers whether its content reads as one number.
long long isNumberText(const char *arg, unsigned long length) {
  loosetype::Content content;
  return loosetype::contentOf(arg, length, NUMBER_WINDOW, &content) &&
         isNumber(content.text, content.length);
}

}  // namespace

extern "C" {

LOOSETYPE_EXPORT bool IsNumeric_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
  return loosetype::declareAnswer(initid, args, 1, 0, 1, "Wrong number of arguments to IsNumeric.",
                                  message);
}

LOOSETYPE_EXPORT long long IsNumeric(UDF_INIT *, UDF_ARGS *args, char *, char *) {
  const char *arg = args->args[0];
  if (arg == nullptr) return 0;
  switch (args->arg_type[0]) {
    // The server sends exact numbers (DECIMAL columns, literals like 12.5)
    // as DECIMAL_RESULT text; they are numbers as much as the other two.
    case host::REAL_RESULT:
    case host::INT_RESULT:
    case host::DECIMAL_RESULT: return 1;
    case host::STRING_RESULT: return isNumberText(arg, args->lengths[0]);
    default: return 0;
  }
}

LOOSETYPE_EXPORT void IsNumeric_deinit(UDF_INIT *) {}

}  // extern "C"
