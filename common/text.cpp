// The text and year helpers that the SQL functions share.
#include "common/text.h"

#include <cstring>

// trimWhiteSpace: takes a writable, zero-terminated text; answers its first
// character that is not white space, with a zero written after its last.
char *trimWhiteSpace(char *text) {
  char *start = text;
  while (*start != '\0' && loosetype::isWhiteSpace(*start)) ++start;
  // The end is found from the start, never before it: an empty remainder
  // keeps its terminator and nothing is written before the buffer.
  char *end = start + std::strlen(start);
  while (end > start && loosetype::isWhiteSpace(end[-1])) --end;
  *end = '\0';
  return start;
}

// fix2DigitYear: takes a year as written; answers it widened to a full year.
long long fix2DigitYear(long long year) {
  if (year > 999) return year;
  if (year > 40) return year + 1900;
  return year + 2000;
}

namespace loosetype {

// copyWindow: takes one text argument and a window size; answers the window's
// span after the copy is made and terminated.
std::size_t copyWindow(const char *arg, unsigned long length, char *copy,
                       std::size_t window) {
  unsigned long skipped = 0;
  while (skipped < length && arg[skipped] != '\0' &&
         isWhiteSpace(arg[skipped]))
    ++skipped;
  const unsigned long rest = length - skipped;
  const std::size_t span = rest < window ? rest : window;
  std::size_t i = 0;
  for (; i < span && arg[skipped + i] != '\0'; ++i) copy[i] = arg[skipped + i];
  copy[i] = '\0';
  return span;
}

}  // namespace loosetype
