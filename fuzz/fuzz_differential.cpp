// SPDX-License-Identifier: Apache-2.0
// The library's own scanning and formatting against the plain C library, on
// the fuzzer's bytes, in the C locale, in one whose radix is a comma and in one
// whose radix is two bytes.
#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/integer.h"
#include "fuzz/host_input.h"
#include "tests/support/host_call.h"
#include "tests/support/reference.h"
#include "tests/support/row_call.h"

using loosetype::fuzz::require;
using namespace loosetype::test;

namespace {

locale_t comma, twoByteRadix;

locale_t load(const char *name) {
  const locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
  if (locale == nullptr) {
    std::fprintf(stderr, "%s is not installed: scripts/test.sh makes it\n", name);
    std::abort();
  }
  return locale;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  comma = load("de_DE.UTF-8");
  twoByteRadix = load("ps_AF.UTF-8");  // U+066B, the bytes D9 AB
  return 0;
}

// Input: a flags byte, then a text, a year, a month and a day, each a length
// byte and its bytes. Flag bit 0 picks the comma locale, else bit 4 the one
// whose radix is two bytes, else C; bits 1 to 3 make the parts integers of
// their bytes. Each function of cmake/Functions.cmake is called on every run
// of as many of the four pieces as it takes, in turn from each, against its
// model.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  loosetype::fuzz::Reader in(data, size);
  const uint8_t flags = in.byte();
  const locale_t before = uselocale((flags & 1)    ? comma
                                    : (flags & 16) ? twoByteRadix
                                                   : LC_GLOBAL_LOCALE);
  auto piece = [&in] {
    const uint8_t *bytes;
    const size_t got = in.take(in.byte() % 48, &bytes);
    return std::string(reinterpret_cast<const char *>(bytes), got);
  };
  auto part = [&](int bit) {
    std::string bytes = piece();
    if ((flags >> bit & 1) == 0) return Text(bytes);
    long long value = 0;
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return Int(value);
  };
  const Arg text = Text(piece());
  const Arg year = part(1), month = part(2), day = part(3);

  require(integerCall(IsNumeric, text).answer == loosetype::reference::isNumeric(text));
  require(integerCall(IsDate, text).answer == loosetype::reference::isDate(text));
  require(integerCall(IsDate, year).answer == loosetype::reference::isDate(year));
  require(ymdToDateCall(year, month, day).text() ==
          loosetype::reference::ymdToDate(year, month, day));
  const Arg pieces[] = {text, year, month, day};
  for (const Function &f : FUNCTIONS) {
    for (size_t first = 0; first < 4; ++first) {
      std::vector<Arg> args;
      for (size_t k = 0; k < f.arity; ++k) args.push_back(pieces[(first + k) % 4]);
      const RowCall made = callRow(f, args);
      require(made.broken.empty() && made.answer == loosetype::reference::answerOf(f, args));
    }
  }

  long long value = 0;
  std::memcpy(&value, data, std::min(size, sizeof value));
  char expected[32], written[32];
  const size_t room = 1 + flags % 24;
  const int width = flags >> 5 & 3;
  std::snprintf(expected, room, "%0*lld", width, value);
  loosetype::formatDecimal(written, room, value, width);
  require(std::strcmp(expected, written) == 0);

  std::string integer = text.bytes.substr(0, text.bytes.find('\0'));
  while (!integer.empty() && loosetype::reference::space(integer[0])) integer.erase(0, 1);
  char *end;
  const long long read = std::strtoll(integer.c_str(), &end, 10);
  long long mine = 0;
  const bool whole = end != integer.c_str() && *end == '\0';
  const GuardedBytes bytes(integer);
  require(loosetype::readInteger(bytes.data(), integer.size(), &mine) == whole &&
          (!whole || mine == read));

  uselocale(before);
  return 0;
}
