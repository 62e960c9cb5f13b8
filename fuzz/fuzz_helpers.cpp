// SPDX-License-Identifier: Apache-2.0
// The helpers' laws: trimWhiteSpace answers a part of its input with no white
// space at either end and only white space cut away; fix2DigitYear follows its
// table; a text argument's content is what lies between its outer white
// space, when it fits the window.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>

#include "common/content.h"
#include "common/helpers.h"
#include "fuzz/host_input.h"

using loosetype::fuzz::require;

namespace {

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void checkTrim(const uint8_t *data, size_t size) {
  std::unique_ptr<char[]> buffer(new char[size + 1]);
  std::memcpy(buffer.get(), data, size);
  buffer[size] = '\0';
  const size_t before = std::strlen(buffer.get());
  const std::unique_ptr<char[]> original(new char[before + 1]);
  std::memcpy(original.get(), buffer.get(), before + 1);

  char *answer = trimWhiteSpace(buffer.get());
  const size_t from = static_cast<size_t>(answer - buffer.get());
  const size_t length = std::strlen(answer);
  require(answer >= buffer.get() && from + length <= before);
  require(std::memcmp(answer, original.get() + from, length) == 0);
  require(length == 0 || (!space(answer[0]) && !space(answer[length - 1])));
  for (size_t i = 0; i < from; ++i) require(space(original[i]));
  for (size_t i = from + length; i < before; ++i) require(space(original[i]));
}

void checkYear(long long year) {
  const long long widened = fix2DigitYear(year);
  if (year > 999)
    require(widened == year);
  else if (year >= 41)
    require(widened == year + 1900);
  else
    require(widened == year + 2000);
}

// The rule for text arguments: the content is what lies between the outer
// white space, judged only when it fits the window.
void checkContent(const uint8_t *data, size_t size, size_t width) {
  const char *arg = reinterpret_cast<const char *>(data);
  size_t first = 0, last = size;
  while (first < size && space(arg[first])) ++first;
  while (last > first && space(arg[last - 1])) --last;
  loosetype::Content content{};
  const bool usable = loosetype::contentOf(arg, size, width, &content);
  require(usable == (last - first <= width));
  if (usable) require(content.text == arg + first && content.length == last - first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  checkTrim(data, size);
  for (size_t width : {31, 4, 2}) checkContent(data, size, width);
  long long year = 0;
  std::memcpy(&year, data, std::min(size, sizeof year));
  checkYear(year);
  for (long long edge : {LLONG_MIN, LLONG_MAX, 40LL, 41LL, 999LL, 1000LL}) checkYear(edge);
  return 0;
}
