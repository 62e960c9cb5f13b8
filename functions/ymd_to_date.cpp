// ymdToDate(year, month, day): the text YYYY-MM-DD built from three parts,
// or NULL when a part is missing or unusable. It formats and does not
// validate: month 13 and day 45 are written as they are.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/host.h"
#include "common/text.h"

using host::UDF_ARGS;
using host::UDF_INIT;

namespace {

// The widths of the parts. With two separators the answer never exceeds the
// ten characters that the initialiser declares.
constexpr std::size_t YEAR_WIDTH = 4;
constexpr std::size_t PART_WIDTH = 2;

// Takes the year argument; writes its part at `out` and answers the position
// after it, or null when the year answers NULL.
char *writeYear(const char *arg, host::Item_result type, unsigned long length,
                char *out) {
  char scratch[YEAR_WIDTH + 1];
  const char *year = scratch;
  if (type == host::INT_RESULT) {
    long long value;
    std::memcpy(&value, arg, sizeof value);
    // Bounded by the scratch buffer: 12345 keeps 1234.
    std::snprintf(scratch, sizeof scratch, "%lld", fix2DigitYear(value));
  } else {
    loosetype::copyWindow(arg, length, scratch, YEAR_WIDTH);
    char *text = trimWhiteSpace(scratch);
    if (*text == '\0') return nullptr;
    char *end = text;
    const long long value = std::strtoll(text, &end, 10);
    if (end != text && *end == '\0') {
      // A year that converts is always four digits, 1000 to 9999.
      std::snprintf(scratch, sizeof scratch, "%lld", fix2DigitYear(value));
    } else {
      year = text;  // not a number: written as it stands, 'abcd' as abcd
    }
  }
  const std::size_t n = std::strlen(year);
  std::memcpy(out, year, n);
  return out + n;
}

// Takes a month or day argument; writes its part at `out` and answers the
// position after it, or null when the part answers NULL.
char *writeMonthOrDay(const char *arg, host::Item_result type,
                      unsigned long length, char *out) {
  char scratch[PART_WIDTH + 1];
  const char *part = scratch;
  if (type == host::INT_RESULT) {
    long long value;
    std::memcpy(&value, arg, sizeof value);
    if (value == 0) return nullptr;
    // Bounded by the scratch buffer: 123 keeps 12, -15 keeps -1.
    std::snprintf(scratch, sizeof scratch, "%02lld", value);
  } else {
    loosetype::copyWindow(arg, length, scratch, PART_WIDTH);
    char *text = trimWhiteSpace(scratch);
    const std::size_t n = std::strlen(text);
    if (n == 0) return nullptr;
    if (n == 1) {
      if (text[0] == '0') return nullptr;
      *out++ = '0';
    } else if (text[0] == '0' && text[1] == '0') {
      return nullptr;
    }
    part = text;
  }
  const std::size_t n = std::strlen(part);
  std::memcpy(out, part, n);
  return out + n;
}

}  // namespace

extern "C" {

LOOSETYPE_EXPORT bool ymdToDate_init(UDF_INIT *initid, UDF_ARGS *args,
                                     char *message) {
  if (args->arg_count != 3) {
    std::strcpy(message, "Wrong number of arguments to ymdToDate.");
    return true;
  }
  initid->maybe_null = 1;
  initid->max_length = 10;
  return false;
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
