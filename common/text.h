// The text and year helpers that the SQL functions share.
#pragma once

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/host.h"

// Exported with C++ linkage for callers that link the library directly.

// Trims white space from both ends of a writable, zero-terminated text in place.
// Answers the first character that is not white space; a zero byte follows the
// last one. White space inside the text stays.
LOOSETYPE_EXPORT char *trimWhiteSpace(char *text);

// Widens a short year: above 999 unchanged, 41 to 999 into the 1900s and on,
// 40 or less (negative years too) forward by 2000.
LOOSETYPE_EXPORT long long fix2DigitYear(long long year);

namespace loosetype {

// White space as the C library's isspace sees it in the current locale. Every
// locale agrees with the C locale on the ASCII bytes, so only the others are
// asked of it.
inline bool isWhiteSpace(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  if (byte < 0x80) return byte == ' ' || (byte >= '\t' && byte <= '\r');
  return std::isspace(byte) != 0;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The words below are read and written as 8-byte integers, byte i of the
// text at bits 8i to 8i + 7.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the windows assume little-endian words");

// The top bit of each byte of a word set for its zero bytes. The lowest one
// set is always right; those above a zero byte may be false.
inline std::uint64_t zeroBytes(std::uint64_t word) {
  return (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
}

// The working copy of one text argument, in a buffer of whole 8-byte words
// that holds zeros past the copy. Each word of the copy is written with one
// store, and its zero bytes are looked for as it is copied, so that reading
// the copy back, a byte or a word at a time, never waits on a word written in
// overlapping parts.
template <std::size_t WINDOW>
struct Window {
  static constexpr std::size_t WORDS = WINDOW / 8 + 1;
  alignas(8) char text[8 * WORDS];
  std::size_t length = 0;  // the bytes copied, up to a zero byte in the text
  std::size_t span = 0;    // the bytes the window spans, zero bytes included

  // Skips the argument's leading white space (never past its length, stopping
  // at a zero byte), then copies at most WINDOW of the bytes that follow,
  // ending early at a zero byte. A caller that must see every byte of the
  // window compares `span`. No byte past the argument's length is read.
  Window(const char *arg, unsigned long argLength) {
    unsigned long skipped = 0;
    while (skipped < argLength && isWhiteSpace(arg[skipped])) ++skipped;  // zero is no space
    span = argLength - skipped < WINDOW ? argLength - skipped : WINDOW;
    const char *from = arg + skipped;
    const std::uint64_t zero = 0;  // every word zero first, then the copy's over them
    for (std::size_t k = 0; k < WORDS; ++k) std::memcpy(text + 8 * k, &zero, 8);
    std::uint64_t zeros = 0;
    std::size_t w = 0;
    for (; 8 * w + 8 <= span; ++w) {
      std::uint64_t word;
      std::memcpy(&word, from + 8 * w, 8);
      zeros |= zeroBytes(word);
      std::memcpy(text + 8 * w, &word, 8);
    }
    if (const std::size_t rest = span - 8 * w) {
      std::uint64_t word = 0;  // the last bytes, with zeros above them
      if (span >= 8) {  // the eight bytes that end the window, shifted down
        std::memcpy(&word, from + span - 8, 8);
        word >>= 8 * (8 - rest);
      } else if (rest >= 4) {  // two 4-byte reads that may overlap
        std::uint32_t low, high;
        std::memcpy(&low, from, 4);
        std::memcpy(&high, from + rest - 4, 4);
        word = low | std::uint64_t{high} << (8 * (rest - 4));
      } else {
        for (std::size_t i = 0; i < rest; ++i)
          word |= std::uint64_t{static_cast<unsigned char>(from[i])} << (8 * i);
      }
      zeros |= zeroBytes(word) & ((1ull << (8 * rest)) - 1);
      std::memcpy(text + 8 * w, &word, 8);
    }
    length = span;
    if (zeros != 0) length = std::strlen(text);  // a zero byte inside the text
  }
};

// trimWhiteSpace for a text whose length is known: trims it in place, answers
// its first character and sets `length` to the trimmed length.
inline char *trimKnownLength(char *text, std::size_t *length) {
  char *start = text;
  char *end = text + *length;
  while (start < end && isWhiteSpace(*start)) ++start;
  // The end moves back no further than the start: an empty remainder keeps
  // its terminator and nothing is written before the buffer.
  while (end > start && isWhiteSpace(end[-1])) --end;
  *end = '\0';
  *length = static_cast<std::size_t>(end - start);
  return start;
}

// Adds a decimal digit to a number being read, saturating at `limit` as
// strtoll saturates at its largest value.
inline unsigned long long appendDigit(unsigned long long value, char digit,
                                      unsigned long long limit) {
  const unsigned d = static_cast<unsigned>(digit - '0');
  // Compared against constants, so no division runs per digit.
  if (value > limit / 10 || (value == limit / 10 && d > limit % 10)) return limit;
  return value * 10 + d;
}

// Reads `count` decimal digits as strtoll does, saturating at LLONG_MAX.
inline long long readDigits(const char *digits, std::size_t count) {
  unsigned long long value = 0;
  for (std::size_t i = 0; i < count; ++i) value = appendDigit(value, digits[i], LLONG_MAX);
  return static_cast<long long>(value);
}

// Reads a text with no leading white space as strtoll (base 10) does; answers
// whether the whole text is one integer, and its value, saturated, if so.
bool readInteger(const char *text, long long *value);

// Where strtod stops reading a zero-terminated text: past the number, or the
// text itself when there is none. Texts of digits, the current locale's radix
// character and an exponent are read here; hexadecimal, the words for infinity
// and not-a-number and a radix of several bytes are left to strtod itself.
const char *numberEnd(const char *text);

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
