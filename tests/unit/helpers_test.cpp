// The shared helpers: trimming, year widening and the working copy.
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/text.h"

namespace {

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
    std::string buffer = c.text;  // writable, zero-terminated
    char *answer = trimWhiteSpace(buffer.data());
    EXPECT_EQ(std::string(answer), c.trimmed) << '"' << c.text << '"';
    // The answer lies inside the buffer, and the terminator follows it.
    EXPECT_GE(answer, buffer.data());
    EXPECT_LE(answer + std::strlen(answer), buffer.data() + buffer.size());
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
      {0, 2000},        {40, 2040},   {41, 1941},       {99, 1999},
      {100, 2000},      {999, 2899},  {1000, 1000},     {12345, 12345},
      {-5, 1995},       {-3000, -1000}, {LLONG_MAX, LLONG_MAX},
      {LLONG_MIN, LLONG_MIN + 2000},
  };
  for (const Case &c : cases) EXPECT_EQ(fix2DigitYear(c.year), c.widened) << c.year;
}

TEST(CopyWindow, SkipsLeadingWhiteSpaceThenCopiesAtMostTheWindow) {
  struct Case {
    std::string arg;
    std::size_t window;
    std::string copy;
    std::size_t span;
  } cases[] = {
      {"2023-12-25", 31, "2023-12-25", 10},
      {"    2023", 4, "2023", 4},
      {" 2023", 4, "2023", 4},
      {"20231", 4, "2023", 4},
      {"      ", 4, "", 0},
      {"", 4, "", 0},
      {" 1", 2, "1", 1},
      // A zero byte ends the copy but not the span, and stops the skip.
      {std::string("12\0" "34", 5), 31, "12", 5},
      {std::string(" \0 5", 4), 31, "", 3},
  };
  for (const Case &c : cases) {
    char copy[32];
    std::memset(copy, '#', sizeof copy);
    EXPECT_EQ(loosetype::copyWindow(c.arg.data(), c.arg.size(), copy, c.window), c.span)
        << '"' << c.arg << '"';
    EXPECT_EQ(std::string(copy), c.copy) << '"' << c.arg << '"';
  }
}

}  // namespace
