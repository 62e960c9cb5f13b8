// SPDX-License-Identifier: Apache-2.0
// The two helpers the library exports beside the SQL functions, for programs
// that link it directly; no SQL function calls them. They keep C++ linkage:
// such programs call them by their C++ names.
#pragma once

#include "common/export.h"

// Trims white space from both ends of a writable, zero-terminated text in place.
// Answers the first character that is not white space; a zero byte follows the
// last one. White space inside the text stays.
LOOSETYPE_EXPORT char *trimWhiteSpace(char *text);

// loosetype::widenedYear under its exported name.
LOOSETYPE_EXPORT long long fix2DigitYear(long long year);
