// ymdToDate(year, month, day): the text YYYY-MM-DD built from three parts,
// or NULL when a part is missing or unusable. It formats and does not
// validate: month 13 and day 45 are written as they are.
#include <cstring>

#include "common/entry_points.h"
#include "common/host.h"
#include "common/text.h"

using host::UDF_ARGS;
using host::UDF_INIT;

namespace {

// The widths of the parts. With two separators the answer never exceeds the
// ten characters that the initialiser declares, and each part is written in
// place with its terminator, which the next piece overwrites.
constexpr std::size_t YEAR_WIDTH = 4;
constexpr std::size_t PART_WIDTH = 2;

// Takes the year argument; writes its part at `out` and answers the position
// after it, or null when the year answers NULL.
char *writeYear(const char *arg, host::Item_result type, unsigned long length,
                char *out) {
  long long value;
  if (type == host::INT_RESULT) {
    std::memcpy(&value, arg, sizeof value);
    // Cut to the width: 12345 keeps 1234.
    return out + loosetype::formatDecimal(out, YEAR_WIDTH + 1, fix2DigitYear(value));
  }
  loosetype::Window<YEAR_WIDTH> scratch(arg, length);
  std::size_t n = scratch.length;
  const char *text = loosetype::trimKnownLength(scratch.text, &n);
  if (n == 0) return nullptr;
  // A year that converts is always four digits, 1000 to 9999.
  if (loosetype::readInteger(text, &value))
    return out + loosetype::formatDecimal(out, YEAR_WIDTH + 1, fix2DigitYear(value));
  // Not a number: written as it stands, 'abcd' as abcd.
  std::memcpy(out, text, n);
  return out + n;
}

// Takes a month or day argument; writes its part at `out` and answers the
// position after it, or null when the part answers NULL.
char *writeMonthOrDay(const char *arg, host::Item_result type,
                      unsigned long length, char *out) {
  if (type == host::INT_RESULT) {
    long long value;
    std::memcpy(&value, arg, sizeof value);
    if (value == 0) return nullptr;
    // Padded to two and cut to two: 5 gives 05, 123 gives 12, -15 gives -1.
    return out + loosetype::formatDecimal(out, PART_WIDTH + 1, value, 2);
  }
  loosetype::Window<PART_WIDTH> scratch(arg, length);
  std::size_t n = scratch.length;
  const char *text = loosetype::trimKnownLength(scratch.text, &n);
  if (n == 0) return nullptr;
  if (n == 1) {  // one character: '0' is no part, others get a '0'
    if (text[0] == '0') return nullptr;
    out[0] = '0';
    out[1] = text[0];
  } else {  // two: the characters need not be digits, 'ab' stays ab
    if (text[0] == '0' && text[1] == '0') return nullptr;
    out[0] = text[0];
    out[1] = text[1];
  }
  return out + 2;
}

}  // namespace

extern "C" {

LOOSETYPE_EXPORT bool ymdToDate_init(UDF_INIT *initid, UDF_ARGS *args,
                                     char *message) {
  return host::declareAnswer(initid, args, 3, 1, 10,
                             "Wrong number of arguments to ymdToDate.", message);
}

LOOSETYPE_EXPORT char *ymdToDate(UDF_INIT *, UDF_ARGS *args, char *result,
                                 unsigned long *length, char *is_null,
                                 char *) {
  *is_null = 1;
  *length = 0;
  // Only text and integers make parts; NULL, floating point, exact decimals
  // and any other type answer NULL rather than a date with a part missing.
  for (unsigned i = 0; i < 3; ++i) {
    if (args->args[i] == nullptr) return result;
    const host::Item_result type = args->arg_type[i];
    if (type != host::STRING_RESULT && type != host::INT_RESULT) return result;
  }

  char *out = writeYear(args->args[0], args->arg_type[0], args->lengths[0],
                        result);
  for (unsigned i = 1; i < 3 && out != nullptr; ++i) {
    *out++ = '-';
    out = writeMonthOrDay(args->args[i], args->arg_type[i], args->lengths[i],
                          out);
  }
  if (out == nullptr) return result;
  *out = '\0';
  *length = static_cast<unsigned long>(out - result);
  *is_null = 0;
  return result;
}

LOOSETYPE_EXPORT void ymdToDate_deinit(UDF_INIT *) {}

}  // extern "C"
