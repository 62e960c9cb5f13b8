// The text and year helpers that the SQL functions share.
#pragma once

#include <cctype>
#include <cstddef>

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

// White space as the C library's isspace sees it, for any byte.
inline bool isWhiteSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Takes the working copy of one text argument: skips the argument's leading
// white space (never past its length, stopping at a zero byte), then copies at
// most `window` of the bytes that follow into `copy`, stopping early at a zero
// byte, and terminates the copy where it stopped. `copy` holds window + 1
// bytes. Answers how many bytes the window spans, which a zero byte inside it
// does not shorten: a caller that must see every byte compares against this.
std::size_t copyWindow(const char *arg, unsigned long length, char *copy,
                       std::size_t window);

}  // namespace loosetype
