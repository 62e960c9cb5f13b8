// SPDX-License-Identifier: Apache-2.0
#include "common/helpers.h"

#include <cstring>
#include <limits>

#include "common/content.h"
#include "common/year.h"

char *trimWhiteSpace(char *text) {
  // The functions' own rule for a text's content, with no window to fit.
  loosetype::Content content;
  loosetype::contentOf(text, std::strlen(text), std::numeric_limits<std::size_t>::max(), &content);
  char *start = text + (content.text - text);
  // An empty remainder keeps its terminator; nothing is written before the
  // buffer.
  start[content.length] = '\0';
  return start;
}

long long fix2DigitYear(long long year) { return loosetype::widenedYear(year); }
