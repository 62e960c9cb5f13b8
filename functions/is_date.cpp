// SPDX-License-Identifier: Apache-2.0
// IsDate(expr): 1 when the argument reads as a valid Gregorian date from
// 1753 to 9999 in one of the accepted forms, 0 otherwise, NULL included.
//
// Accepted: text Y-M-D or M-D-Y with '-', '.' or '/' in any mix, text of
// six or eight digits, and integers of six or eight digits (YYMMDD,
// YYYYMMDD). A first field of four or more digits is the year as written;
// every other year is widened as fix2DigitYear widens it.
#include <cstdint>
#include <cstring>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include "common/content.h"
#include "common/entry_points.h"
#include "common/host.h"
#include "common/initialiser.h"
#include "common/year.h"

using host::UDF_ARGS;
using host::UDF_INIT;
using loosetype::widenedYear;

namespace {

// Takes a year from 1753 to 9999, a month and a day; answers whether the
// month has that day, as the calendar says.
[[gnu::noinline]] long long isDayOfMonth(long long year, long long month, long long day) {
  try {
    using boost::gregorian::gregorian_calendar;
    const long long last = gregorian_calendar::end_of_month_day(
        boost::gregorian::greg_year(static_cast<unsigned short>(year)),
        boost::gregorian::greg_month(static_cast<unsigned short>(month)));
    return day >= 1 && day <= last;
  } catch (...) {
    return 0;
  }
}

// Takes a candidate date; answers whether it is a day of the calendar between
// 1753-01-01 and 9999-12-31.
inline long long isValidDate(long long year, long long month, long long day) {
  if (month < 1 || month > 12) return 0;
  if (year < 1753 || year > 9999) return 0;
  // Every month has 28 days: the calendar is asked only of the days after.
  if (day >= 1 && day <= 28) return 1;
  return isDayOfMonth(year, month, day);
}

// Takes a number of six or eight digits; answers whether YYMMDD or YYYYMMDD
// names a valid date.
long long isValidPackedDate(long long packed) {
  return isValidDate(widenedYear(packed / 10000), packed % 10000 / 100, packed % 100);
}

// Takes an integer argument; answers whether it is a date of six or eight
// digits.
long long isDateNumber(long long n) {
  const bool eight = n >= 10000000 && n <= 99999999;
  const bool six = n >= 100000 && n <= 999999;
  return (eight || six) ? isValidPackedDate(n) : 0;
}

bool isSeparator(char c) { return c == '-' || c == '.' || c == '/'; }

// The common shapes of a date text, each checked as whole 8-byte words.
// Byte i of a text is bits 8i to 8i + 7 of the word loaded from it, on
// either byte order: a big-endian machine swaps the bytes it loads (one
// byte-reversing load where it has one).
std::uint64_t load8(const char *p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// Takes a shape ('9' a digit, '/' a separator) and a place in it; answers the
// word of the lowest, or the highest, byte allowed at each of the eight
// places from there.
constexpr std::uint64_t bounds(const char *shape, int from, bool highest) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) {
    const bool digit = shape[from + i] == '9';
    word = word << 8 | (digit ? (highest ? '9' : '0') : (highest ? '/' : '-'));
  }
  return word;
}

// Takes eight bytes as a word and the words of their bounds; answers whether
// every byte lies within its own. The separators '-', '.' and '/' are the
// bytes 0x2D to 0x2F, so one range holds them all. With every byte below
// 0x80, neither the sum nor the difference carries from one byte into the
// next: the sum's top bit is set for a byte above its highest, the
// difference's cleared for one below its lowest.
bool bytesWithin(std::uint64_t word, std::uint64_t lowest, std::uint64_t highest) {
  constexpr std::uint64_t TOP = 0x8080808080808080ull;
  const std::uint64_t above = word + (~TOP - highest);
  const std::uint64_t notBelow = (word | TOP) - lowest;
  return ((word | above | ~notBelow) & TOP) == 0;
}

// A shape of ten or eight bytes as the bounds of its two words, bytes 0 to 7
// and 2 to 9 (the same word twice for eight bytes).
struct Shape {
  std::uint64_t lowest, highest, lowestFrom2, highestFrom2;
};

template <std::size_t N>
constexpr Shape shapeOf(const char (&shape)[N]) {
  static_assert(N == 11 || N == 9, "a shape of ten or eight bytes");
  const int second = N == 11 ? 2 : 0;
  return {bounds(shape, 0, false), bounds(shape, 0, true), bounds(shape, second, false),
          bounds(shape, second, true)};
}

constexpr Shape YEAR_MONTH_DAY = shapeOf("9999/99/99");
constexpr Shape MONTH_DAY_YEAR = shapeOf("99/99/9999");
constexpr Shape PACKED = shapeOf("99999999");
constexpr Shape MONTH_DAY_SHORT_YEAR = shapeOf("99/99/99");

// Takes a text of the shape's length; answers whether it has the shape.
bool hasShape(const char *text, std::size_t n, const Shape &shape) {
  return bytesWithin(load8(text), shape.lowest, shape.highest) &&
         bytesWithin(load8(text + n - 8), shape.lowestFrom2, shape.highestFrom2);
}

// The two-digit numbers of a word of a shape: byte i of the answer is ten
// times the value of text byte i plus that of byte i + 1, for every i that
// starts a pair of digits. The low halves of the bytes are the digits'
// values (a separator's is 13 to 15), so no byte of the sums reaches 256.
std::uint64_t pairsOf(std::uint64_t word) {
  const std::uint64_t values = word & 0x0F0F0F0F0F0F0F0Full;
  return values * 10 + (values >> 8);
}

long long pairAt(std::uint64_t pairs, int at) {
  return static_cast<long long>(pairs >> (8 * at) & 0xFF);
}

// Takes a content; answers 1 or 0 for the shapes most date texts have,
// YYYY?MM?DD and MM?DD?YYYY in ten bytes, YYYYMMDD and MM?DD?YY in eight, or
// -1 for any other, which the general scan reads. Each answer is the general
// scan's.
long long commonShape(const char *text, std::size_t n) {
  if (n == 10) {
    const std::uint64_t head = pairsOf(load8(text)), tail = pairsOf(load8(text + 2));
    if (hasShape(text, n, YEAR_MONTH_DAY))
      return isValidDate(pairAt(head, 0) * 100 + pairAt(head, 2), pairAt(head, 5), pairAt(tail, 6));
    if (hasShape(text, n, MONTH_DAY_YEAR))
      return isValidDate(widenedYear(pairAt(tail, 4) * 100 + pairAt(tail, 6)), pairAt(head, 0),
                         pairAt(head, 3));
  } else if (n == 8) {
    const std::uint64_t pairs = pairsOf(load8(text));
    if (hasShape(text, n, PACKED))
      return isValidDate(widenedYear(pairAt(pairs, 0) * 100 + pairAt(pairs, 2)), pairAt(pairs, 4),
                         pairAt(pairs, 6));
    if (hasShape(text, n, MONTH_DAY_SHORT_YEAR))
      return isValidDate(widenedYear(pairAt(pairs, 6)), pairAt(pairs, 0), pairAt(pairs, 3));
  }
  return -1;
}

// Takes a text argument; answers whether its content reads as a date.
long long isDateText(const char *arg, unsigned long length) {
  loosetype::Content content;
  if (!loosetype::contentOf(arg, length, loosetype::DATE_WINDOW, &content)) return 0;
  const long long common = commonShape(content.text, content.length);
  if (common >= 0) return common;

  // One pass: runs of digits, the fields, parted by the separators '-', '.'
  // and '/', at most two; each field's digit count and value. A value that
  // reaches 10^17 stops growing: it already fails every range test, as
  // strtoll's saturated value would, and never overflows.
  constexpr unsigned long long HUGE_FIELD = 100000000000000000ull;
  const char *p = content.text;
  const char *const end = p + content.length;
  std::size_t digits[3] = {0, 0, 0};
  long long f[3] = {0, 0, 0};
  int separators = 0;
  for (;;) {
    const char *const run = p;
    unsigned long long value = 0;
    for (unsigned d; p < end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
      value = value < HUGE_FIELD ? value * 10 + d : value;
    f[separators] = static_cast<long long>(value);  // an empty first field is 0
    digits[separators] = static_cast<std::size_t>(p - run);
    if (p == end) break;
    if (!isSeparator(*p) || separators == 2) return 0;
    ++separators;
    ++p;
  }
  const std::size_t n = content.length;
  if (separators == 0) return (n == 8 || n == 6) ? isValidPackedDate(f[0]) : 0;
  if (separators == 1 || digits[1] == 0 || digits[2] == 0) return 0;
  // A first field of four or more digits is the year as written, never
  // widened: '0001-01-01' names the year 1. Shorter, it is the month.
  if (digits[0] >= 4) return isValidDate(f[0], f[1], f[2]);
  return isValidDate(widenedYear(f[2]), f[0], f[1]);
}

}  // namespace

extern "C" {

LOOSETYPE_EXPORT bool IsDate_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
  return loosetype::declareAnswer(initid, args, 1, 0, 1, "Wrong number of arguments to IsDate.",
                                  message);
}

LOOSETYPE_EXPORT long long IsDate(UDF_INIT *, UDF_ARGS *args, char *, char *) {
  const char *arg = args->args[0];
  if (arg == nullptr) return 0;
  switch (args->arg_type[0]) {
    case host::INT_RESULT: {
      long long n;
      std::memcpy(&n, arg, sizeof n);
      return isDateNumber(n);
    }
    case host::STRING_RESULT: return isDateText(arg, args->lengths[0]);
    default:  // floating point, exact decimals and anything else
      return 0;
  }
}

LOOSETYPE_EXPORT void IsDate_deinit(UDF_INIT *) {}

}  // extern "C"
