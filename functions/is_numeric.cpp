// IsNumeric(expr): 1 when the argument is a number, or a text that reads
// wholly as a decimal floating-point number; 0 otherwise, NULL included.
#include <cstdint>
#include <cstring>

#include "common/entry_points.h"
#include "common/host.h"
#include "common/text.h"

using host::UDF_ARGS;
using host::UDF_INIT;

namespace {

// The longest prefix of a text that is judged; bytes past it are never read.
constexpr std::size_t WINDOW = 31;

// Takes a window; answers whether an 'x' or an 'X' stands in its copy, eight
// bytes at a time. Past the copy the buffer holds zeros.
bool holdsAnX(const loosetype::Window<WINDOW> &copy) {
  constexpr std::uint64_t ONES = 0x0101010101010101ull;
  for (std::size_t w = 0; 8 * w < copy.length; ++w) {
    std::uint64_t word;
    std::memcpy(&word, copy.text + 8 * w, 8);
    // Only 'x' and 'X' become 'x' with the case bit set; compared to 'x',
    // those bytes, and only they, turn zero.
    if (loosetype::zeroBytes((word | ONES * 0x20) ^ (ONES * 'x')) != 0) return true;
  }
  return false;
}

// Takes a text argument; answers whether all of its window reads as one number
// with optional white space around it.
long long isNumberText(const char *arg, unsigned long length) {
  const loosetype::Window<WINDOW> copy(arg, length);
  const char *end = loosetype::numberEnd(copy.text);
  if (end == copy.text) return 0;
  while (loosetype::isWhiteSpace(*end)) ++end;
  // Short of the span: trailing characters, or a zero byte inside the text.
  if (static_cast<std::size_t>(end - copy.text) != copy.span) return 0;
  // strtod also reads hexadecimal, which is not a decimal number.
  return holdsAnX(copy) ? 0 : 1;
}

}  // namespace

extern "C" {

LOOSETYPE_EXPORT bool IsNumeric_init(UDF_INIT *initid, UDF_ARGS *args,
                                     char *message) {
  return host::declareAnswer(initid, args, 1, 0, 1,
                             "Wrong number of arguments to IsNumeric.", message);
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
