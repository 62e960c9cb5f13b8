// SPDX-License-Identifier: Apache-2.0
#include "common/integer.h"

#include <climits>

#include "common/content.h"

namespace loosetype {

bool readInteger(const char *text, std::size_t length, long long *value) {
  const char *p = text, *const end = text + length;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  if (p == end) return false;
  // strtoll saturates at LLONG_MIN below and LLONG_MAX above.
  const unsigned long long limit =
      negative ? 0ull - static_cast<unsigned long long>(LLONG_MIN) : LLONG_MAX;
  // Below 10^17 no digit can take the value past either limit; only beyond
  // is each digit weighed against it.
  constexpr unsigned long long SAFE = 100000000000000000ull;
  unsigned long long magnitude = 0;
  for (; p < end; ++p) {
    if (!isDigit(*p)) return false;
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (magnitude < SAFE)
      magnitude = magnitude * 10 + d;
    else
      magnitude = magnitude > (limit - d) / 10 ? limit : magnitude * 10 + d;
  }
  *value = negative ? static_cast<long long>(0ull - magnitude) : static_cast<long long>(magnitude);
  return true;
}

}  // namespace loosetype
