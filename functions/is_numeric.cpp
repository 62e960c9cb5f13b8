// IsNumeric(expr): 1 when the argument is a number, or a text that reads
// wholly as a decimal floating-point number; 0 otherwise, NULL included.
#include <cstdlib>
#include <cstring>

#include "common/host.h"
#include "common/text.h"

using host::UDF_ARGS;
using host::UDF_INIT;

namespace {

// The longest prefix of a text that is judged; bytes past it are never read.
constexpr std::size_t WINDOW = 31;

// Takes a text argument; answers whether all of its window reads as one number
// with optional white space around it.
long long isNumberText(const char *arg, unsigned long length) {
  char copy[WINDOW + 1];
  const std::size_t span = loosetype::copyWindow(arg, length, copy, WINDOW);
  char *end = copy;
  std::strtod(copy, &end);
  if (end == copy) return 0;
  while (loosetype::isWhiteSpace(*end)) ++end;
  // Short of the span: trailing characters, or a zero byte inside the text.
  if (static_cast<std::size_t>(end - copy) != span) return 0;
  // strtod also reads hexadecimal, which is not a decimal number.
  if (std::strpbrk(copy, "xX") != nullptr) return 0;
  return 1;
}

}  // namespace

extern "C" {

LOOSETYPE_EXPORT bool IsNumeric_init(UDF_INIT *initid, UDF_ARGS *args,
                                     char *message) {
  if (args->arg_count != 1) {
    std::strcpy(message, "Wrong number of arguments to IsNumeric.");
    return true;
  }
  initid->maybe_null = 0;
  initid->max_length = 1;
  return false;
}

LOOSETYPE_EXPORT long long IsNumeric(UDF_INIT *, UDF_ARGS *args, char *,
                                     char *) {
  const char *arg = args->args[0];
  if (arg == nullptr) return 0;
  switch (args->arg_type[0]) {
    // The server sends exact numbers (DECIMAL columns, literals like 12.5)
    // as DECIMAL_RESULT text; they are numbers as much as the other two.
    case host::REAL_RESULT:
    case host::INT_RESULT:
    case host::DECIMAL_RESULT:
      return 1;
    case host::STRING_RESULT:
      return isNumberText(arg, args->lengths[0]);
    default:
      return 0;
  }
}

LOOSETYPE_EXPORT void IsNumeric_deinit(UDF_INIT *) {}

}  // extern "C"
