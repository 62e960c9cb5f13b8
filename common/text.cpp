// The text and year helpers that the SQL functions share.
#include "common/text.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>

// trimWhiteSpace: takes a writable, zero-terminated text; answers its first
// character that is not white space, with a zero written after its last.
char *trimWhiteSpace(char *text) {
  std::size_t length = std::strlen(text);
  return loosetype::trimKnownLength(text, &length);
}

// fix2DigitYear: takes a year as written; answers it widened to a full year.
long long fix2DigitYear(long long year) {
  if (year > 999) return year;
  if (year > 40) return year + 1900;
  return year + 2000;
}

namespace loosetype {

// readInteger: takes a text; answers whether strtoll reads all of it, and the
// value it reads.
bool readInteger(const char *text, long long *value) {
  const char *p = text;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!isDigit(*p)) return false;
  // strtoll saturates at LLONG_MIN below and LLONG_MAX above.
  const unsigned long long limit =
      negative ? 0ull - static_cast<unsigned long long>(LLONG_MIN) : LLONG_MAX;
  unsigned long long magnitude = 0;
  for (; isDigit(*p); ++p) magnitude = appendDigit(magnitude, *p, limit);
  if (*p != '\0') return false;
  *value = negative ? static_cast<long long>(0ull - magnitude)
                    : static_cast<long long>(magnitude);
  return true;
}

namespace {

const char *strtodEnd(const char *text) {
  char *end;
  std::strtod(text, &end);
  return end;
}

// The first letters of INF, INFINITY and NAN, in any case.
bool startsAWord(char c) { return c == 'i' || c == 'I' || c == 'n' || c == 'N'; }

}  // namespace

// numberEnd: takes a zero-terminated text; answers where strtod stops in it.
const char *numberEnd(const char *text) {
  const char *p = text;
  while (isWhiteSpace(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  const char *const mantissa = p;
  while (isDigit(*p)) ++p;
  std::size_t digits = static_cast<std::size_t>(p - mantissa);
  const bool hexadecimal = digits == 1 && *mantissa == '0' && (*p == 'x' || *p == 'X');
  if (hexadecimal || (digits == 0 && startsAWord(*p))) return strtodEnd(text);

  // The radix character is the current locale's, which may change at any
  // time: asked on every call that meets a candidate.
  if (*p != '\0' && *p != 'e' && *p != 'E' && !isWhiteSpace(*p)) {
    const char *radix = nl_langinfo(RADIXCHAR);
    if (*p == radix[0]) {
      if (radix[1] != '\0') return strtodEnd(text);
      const char *const fraction = ++p;
      while (isDigit(*p)) ++p;
      digits += static_cast<std::size_t>(p - fraction);
    }
  }
  if (digits == 0) return text;

  // An exponent counts only with a digit in it.
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (isDigit(*q)) {
      while (isDigit(*q)) ++q;
      p = q;
    }
  }
  return p;
}

}  // namespace loosetype
