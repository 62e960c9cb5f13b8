// SPDX-License-Identifier: Apache-2.0
// The shared helpers: trimming, year widening and the rule for text arguments.
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/content.h"
#include "common/helpers.h"
#include "tests/support/host_call.h"

namespace {

using loosetype::test::GuardedBytes;

TEST(TrimWhiteSpace, TrimsBothEndsAndKeepsTheInside) {
  struct Case {
    std::string text, trimmed;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"a", "a"},
      {"  a  ", "a"},
      {"\t12/25/23 \n", "12/25/23"},
      {"a b ", "a b"},
      {" a\tb\n", "a\tb"},
      // No byte from 0x80 up is white space in the C locale.
      {"\xa0x\xa0", "\xa0x\xa0"},
      {"\x85 ", "\x85"},
  };
  for (const Case &c : cases) {
    // Writable, zero-terminated, and nothing readable after the terminator.
    const GuardedBytes buffer(c.text + std::string(1, '\0'));
    char *answer = trimWhiteSpace(buffer.data());
    EXPECT_EQ(std::string(answer), c.trimmed) << '"' << c.text << '"';
    // The answer lies inside the buffer, and the terminator follows it.
    EXPECT_GE(answer, buffer.data());
    EXPECT_LE(answer + std::strlen(answer), buffer.data() + c.text.size());
  }
}

TEST(TrimWhiteSpace, EmptyTextWritesNothingBeforeTheBuffer) {
  char buffer[3] = {'#', '\0', '#'};
  EXPECT_STREQ(trimWhiteSpace(buffer + 1), "");
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(buffer[2], '#');
}

TEST(Fix2DigitYear, FollowsTheTable) {
  struct Case {
    long long year, widened;
  } cases[] = {
      {0, 2000},
      {40, 2040},
      {41, 1941},
      {99, 1999},
      {100, 2000},
      {999, 2899},
      {1000, 1000},
      {12345, 12345},
      {-5, 1995},
      {-3000, -1000},
      {LLONG_MAX, LLONG_MAX},
      {LLONG_MIN, LLONG_MIN + 2000},
  };
  for (const Case &c : cases) EXPECT_EQ(fix2DigitYear(c.year), c.widened) << c.year;
}

// One row of the argument rule: the argument, its window's width, and the
// content it yields, or nothing when it is not judged.
struct ContentCase {
  std::string arg;
  std::size_t width;
  std::optional<std::string> content;
};

TEST(ContentOf, TheContentMustFitTheWindowAfterLeadingWhiteSpace) {
  const ContentCase cases[] = {
      {"2023-12-25", 31, "2023-12-25"},
      {std::string(31, '7'), 31, std::string(31, '7')},
      {std::string(32, '7'), 31, std::nullopt},
      {std::string(50, ' ') + "1" + std::string(50, '\t'), 31, "1"},
      {"    2023", 4, "2023"},
      {" 23 ", 4, "23"},
      {"20231", 4, std::nullopt},
      {"2023 ", 4, "2023"},
      {"      ", 4, ""},
      {"", 4, ""},
      {" 1", 2, "1"},
      {"123", 2, std::nullopt},
      {"12" + std::string(40, ' ') + "3", 2, std::nullopt},
      // Zero bytes are no white space: they stay in the content, or push it
      // past the window.
      {std::string("12\0"
                   "34",
                   5),
       31,
       std::string("12\0"
                   "34",
                   5)},
      {std::string(" \0 5", 4), 31, std::string("\0 5", 3)},
      {std::string("12\0", 3), 2, std::nullopt},
      {"1" + std::string(40, ' ') + std::string(1, '\0'), 31, std::nullopt},
  };
  for (const ContentCase &c : cases) {
    const GuardedBytes arg(c.arg);
    loosetype::Content content{};
    const bool usable = loosetype::contentOf(arg.data(), c.arg.size(), c.width, &content);
    EXPECT_EQ(usable, c.content.has_value()) << '"' << c.arg << "\" in " << c.width;
    if (usable && c.content) {
      EXPECT_EQ(std::string(content.text, content.length), *c.content) << '"' << c.arg << '"';
    }
  }
}

}  // namespace
