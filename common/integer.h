// SPDX-License-Identifier: Apache-2.0
// Integer reading and writing, as strtoll and snprintf do them, for ymdToDate's
// parts.
#pragma once

#include <cstddef>
#include <cstring>

namespace loosetype {

// Takes a text of known length; answers whether strtoll (base 10) reads all of
// it, and the value it reads, saturated as strtoll saturates, if so.
bool readInteger(const char *text, std::size_t length, long long *value);

// Copies n bytes, n at most 32, in at most two overlapping moves of a fixed
// size each, which the compiler turns into single loads and stores.
inline void copyShort(char *to, const char *from, std::size_t n) {
  if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    to[0] = from[0];
  }
}

// Writes a value as snprintf(out, size, "%0*lld", width, value) does: zero
// padded to `width` characters, cut to size - 1 of them, terminated. Answers
// the number of characters written. `size` is at least 1. Inline, so that
// each caller's constant size and width shape it.
inline std::size_t formatDecimal(char *out, std::size_t size, long long value, int width = 0) {
  static const char PAIRS[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // The common short cases, a month, a day or a four-digit year, in one step.
  if (value >= 0 && value < 100 && width <= 2 && size >= 3) {
    const std::size_t n = value >= 10 || width == 2 ? 2 : 1;
    std::memcpy(out, PAIRS + 2 * value + 2 - n, 2);
    out[n] = '\0';
    return n;
  }
  if (value >= 1000 && value <= 9999 && width <= 4 && size >= 5) {
    std::memcpy(out, PAIRS + 2 * (value / 100), 2);
    std::memcpy(out + 2, PAIRS + 2 * (value % 100), 2);
    out[4] = '\0';
    return 4;
  }
  char text[24];  // filled from the right
  char *const last = text + sizeof text;
  char *p = last;
  const bool negative = value < 0;
  unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                          : static_cast<unsigned long long>(value);
  for (; magnitude >= 100; magnitude /= 100) {
    p -= 2;
    std::memcpy(p, PAIRS + 2 * (magnitude % 100), 2);
  }
  if (magnitude >= 10) {
    p -= 2;
    std::memcpy(p, PAIRS + 2 * magnitude, 2);
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  for (int pad = (width < 20 ? width : 20) - static_cast<int>(last - p) - negative; pad > 0; --pad)
    *--p = '0';
  if (negative) *--p = '-';
  const std::size_t n = static_cast<std::size_t>(last - p);
  const std::size_t kept = n < size - 1 ? n : size - 1;
  copyShort(out, p, kept);
  out[kept] = '\0';
  return kept;
}

}  // namespace loosetype
