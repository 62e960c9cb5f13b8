// SPDX-License-Identifier: Apache-2.0
// The one rule for every text argument: its content, the bytes between its
// outer white space, must fit the argument's window.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>

namespace loosetype {

// The windows, in bytes of content: a text argument whose content is longer
// is not judged.
constexpr std::size_t DATE_WINDOW = 31;      // IsDate's argument
constexpr std::size_t NUMBER_WINDOW = 31;    // IsNumeric's argument
constexpr std::size_t YEAR_WINDOW = 4;       // ymdToDate's year
constexpr std::size_t MONTH_DAY_WINDOW = 2;  // ymdToDate's month and day

// White space as the C library's isspace sees it in the current locale. Every
// locale agrees with the C locale on the ASCII bytes, so only the others are
// asked of it.
inline bool isWhiteSpace(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  // Tab, line feed, vertical tab, form feed, carriage return and space, as
  // bits of one mask.
  constexpr std::uint64_t ASCII_SPACES = 0x3E00ull | 1ull << ' ';
  if (byte < 0x80) return byte <= ' ' && (ASCII_SPACES >> byte & 1) != 0;
  return std::isspace(byte) != 0;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A text argument's content: the bytes between its outer white space, read in
// place. It may hold zero bytes, which no reader takes as part of a date, a
// number or a date part.
struct Content {
  const char *text;
  std::size_t length;
};

// After its leading white space, a text argument's window is the first
// `width` bytes; a text whose content does not fit the window, because
// something other than white space lies past it, is not judged. Takes the
// argument's bytes and length; answers false for such a text, else true with
// the content. Past the window, bytes are only tested as white space, from the
// argument's end backwards, so that a long tail of padding costs no more than
// it must; no byte past `length` is read.
inline bool contentOf(const char *arg, std::size_t length, std::size_t width, Content *content) {
  const char *begin = arg, *end = arg + length;
  while (begin < end && isWhiteSpace(*begin)) ++begin;
  while (end > begin && isWhiteSpace(end[-1])) --end;
  if (static_cast<std::size_t>(end - begin) > width) return false;
  *content = {begin, static_cast<std::size_t>(end - begin)};
  return true;
}

}  // namespace loosetype
