// SPDX-License-Identifier: Apache-2.0
// ymdToDate(year, month, day): the text YYYY-MM-DD built from three parts,
// or NULL when a part is missing or unusable. It formats and does not
// validate: month 13 and day 45 are written as they are.
#include <cstring>

#include "common/content.h"
#include "common/entry_points.h"
#include "common/host.h"
#include "common/initialiser.h"
#include "common/integer.h"
#include "common/year.h"

using host::UDF_ARGS;
using host::UDF_INIT;
using loosetype::MONTH_DAY_WINDOW;
using loosetype::widenedYear;
using loosetype::YEAR_WINDOW;

namespace {

// The parts are as wide as their windows. With two separators the answer
// never exceeds the ten characters that the initialiser declares, and each
// part is written in place with its terminator, which the next piece
// overwrites. A part wider than its place answers NULL rather than being cut
// into another date.

// Takes a text part and its width; answers whether its content fits the
// window and is not empty, with the content.
inline bool partText(const char *arg, unsigned long length, std::size_t width,
                     loosetype::Content *content) {
  return loosetype::contentOf(arg, length, width, content) && content->length > 0;
}

// A zero byte is no character of a part (wide character sets and BINARY
// padding put them there), so a part that would be written as it stands,
// holding one, is unusable.
bool holdsAZero(const loosetype::Content &text) {
  for (std::size_t i = 0; i < text.length; ++i)  // four bytes at most
    if (text.text[i] == '\0') return true;
  return false;
}

// Takes the year argument; writes its part at `out` and answers the position
// after it, or null when the year answers NULL.
char *writeYear(const char *arg, host::Item_result type, unsigned long length, char *out) {
  long long value;
  if (type == host::INT_RESULT) {
    std::memcpy(&value, arg, sizeof value);
    const long long year = widenedYear(value);
    if (year < -999 || year > 9999) return nullptr;  // "%lld" would need more than four
    return out + loosetype::formatDecimal(out, YEAR_WINDOW + 1, year);
  }
  loosetype::Content text;
  if (!partText(arg, length, YEAR_WINDOW, &text)) return nullptr;
  // Four digits from 1000 up are their own widened year: written as read.
  const char *t = text.text;
  if (text.length == 4 && t[0] >= '1' && t[0] <= '9' && loosetype::isDigit(t[1]) &&
      loosetype::isDigit(t[2]) && loosetype::isDigit(t[3])) {
    std::memcpy(out, t, 4);
    return out + 4;
  }
  // A year that converts is always four digits, 1000 to 9999.
  if (loosetype::readInteger(text.text, text.length, &value))
    return out + loosetype::formatDecimal(out, YEAR_WINDOW + 1, widenedYear(value));
  // Not a number: written as it stands, 'abcd' as abcd.
  if (holdsAZero(text)) return nullptr;
  std::memcpy(out, text.text, text.length);
  return out + text.length;
}

// Takes a month or day argument; writes its part at `out` and answers the
// position after it, or null when the part answers NULL.
char *writeMonthOrDay(const char *arg, host::Item_result type, unsigned long length, char *out) {
  if (type == host::INT_RESULT) {
    long long value;
    std::memcpy(&value, arg, sizeof value);
    // Zero is no part; "%02lld" writes more than two characters outside -9..99.
    if (value == 0 || value < -9 || value > 99) return nullptr;
    // Padded to two: 5 gives 05, -5 stays -5.
    return out + loosetype::formatDecimal(out, MONTH_DAY_WINDOW + 1, value, 2);
  }
  loosetype::Content text;
  if (!partText(arg, length, MONTH_DAY_WINDOW, &text) || holdsAZero(text)) return nullptr;
  if (text.length == 1) {  // one character: '0' is no part, others get a '0'
    if (text.text[0] == '0') return nullptr;
    out[0] = '0';
    out[1] = text.text[0];
  } else {  // two: the characters need not be digits, 'ab' stays ab
    if (text.text[0] == '0' && text.text[1] == '0') return nullptr;
    out[0] = text.text[0];
    out[1] = text.text[1];
  }
  return out + 2;
}

}  // namespace

extern "C" {

LOOSETYPE_EXPORT bool ymdToDate_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
  return loosetype::declareAnswer(initid, args, 3, 1, 10, "Wrong number of arguments to ymdToDate.",
                                  message);
}

LOOSETYPE_EXPORT char *ymdToDate(UDF_INIT *, UDF_ARGS *args, char *result, unsigned long *length,
                                 char *is_null, char *) {
  *is_null = 1;
  *length = 0;
  // Only text and integers make parts; NULL, floating point, exact decimals
  // and any other type answer NULL rather than a date with a part missing.
  for (unsigned i = 0; i < 3; ++i) {
    if (args->args[i] == nullptr) return result;
    const host::Item_result type = args->arg_type[i];
    if (type != host::STRING_RESULT && type != host::INT_RESULT) return result;
  }

  char *out = writeYear(args->args[0], args->arg_type[0], args->lengths[0], result);
  for (unsigned i = 1; i < 3 && out != nullptr; ++i) {
    *out++ = '-';
    out = writeMonthOrDay(args->args[i], args->arg_type[i], args->lengths[i], out);
  }
  if (out == nullptr) return result;
  *out = '\0';
  *length = static_cast<unsigned long>(out - result);
  *is_null = 0;
  return result;
}

LOOSETYPE_EXPORT void ymdToDate_deinit(UDF_INIT *) {}

}  // extern "C"
