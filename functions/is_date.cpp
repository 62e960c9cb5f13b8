// IsDate(expr): 1 when the argument reads as a valid Gregorian date from
// 1753 to 9999 in one of the accepted forms, 0 otherwise, NULL included.
//
// Accepted: text Y-M-D or M-D-Y with '-', '.' or '/' in any mix, text of
// six or eight digits, and integers of six or eight digits (YYMMDD,
// YYYYMMDD). Short years are widened with fix2DigitYear.
#include <cstdlib>
#include <cstring>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include "common/host.h"
#include "common/text.h"

using host::UDF_ARGS;
using host::UDF_INIT;

namespace {

constexpr std::size_t WINDOW = 31;

// Takes a candidate date; answers whether it is a day of the calendar between
// 1753-01-01 and 9999-12-31.
long long isValidDate(long long year, long long month, long long day) {
  if (month < 1 || month > 12) return 0;
  if (year < 1753 || year > 9999) return 0;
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

// Takes a number of six or eight digits; answers whether YYMMDD or YYYYMMDD
// names a valid date.
long long isValidPackedDate(long long packed) {
  return isValidDate(fix2DigitYear(packed / 10000), packed % 10000 / 100,
                     packed % 100);
}

// Takes an integer argument; answers whether it is a date of six or eight
// digits.
long long isDateNumber(long long n) {
  const bool eight = n >= 10000000 && n <= 99999999;
  const bool six = n >= 100000 && n <= 999999;
  return (eight || six) ? isValidPackedDate(n) : 0;
}

// Reads a field of digits as a decimal number; a field too large saturates,
// and so fails the range tests.
long long readField(const char *digits) {
  return std::strtoll(digits, nullptr, 10);
}

// Takes a text argument; answers whether its window reads as a date.
long long isDateText(const char *arg, unsigned long length) {
  char copy[WINDOW + 1];
  loosetype::copyWindow(arg, length, copy, WINDOW);
  char *text = trimWhiteSpace(copy);

  // One pass: the separators' positions and each field's digit count.
  std::size_t separator[2] = {0, 0};
  std::size_t digits[3] = {0, 0, 0};
  int separators = 0;
  std::size_t i = 0;
  for (; text[i] != '\0'; ++i) {
    const char c = text[i];
    if (c == '-' || c == '.' || c == '/') {
      if (separators == 2) return 0;
      separator[separators++] = i;
    } else if (c >= '0' && c <= '9') {
      ++digits[separators];
    } else {
      return 0;
    }
  }
  const std::size_t textLength = i;

  if (separators == 0) {
    if (textLength != 8 && textLength != 6) return 0;
    return isValidPackedDate(readField(text));
  }
  if (separators == 1) return 0;
  if (digits[1] == 0 || digits[2] == 0) return 0;

  const long long f1 = digits[0] == 0 ? 0 : readField(text);
  const long long f2 = readField(text + separator[0] + 1);
  const long long f3 = readField(text + separator[1] + 1);
  // The order follows F1's value, not its width: '0999-1-1' is month 999.
  if (f1 > 999) return isValidDate(fix2DigitYear(f1), f2, f3);
  return isValidDate(fix2DigitYear(f3), f1, f2);
}

}  // namespace

extern "C" {

LOOSETYPE_EXPORT bool IsDate_init(UDF_INIT *initid, UDF_ARGS *args,
                                  char *message) {
  if (args->arg_count != 1) {
    std::strcpy(message, "Wrong number of arguments to IsDate.");
    return true;
  }
  initid->maybe_null = 0;
  initid->max_length = 1;
  return false;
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
    case host::STRING_RESULT:
      return isDateText(arg, args->lengths[0]);
    default:  // floating point, exact decimals and anything else
      return 0;
  }
}

LOOSETYPE_EXPORT void IsDate_deinit(UDF_INIT *) {}

}  // extern "C"
