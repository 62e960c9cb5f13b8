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

template <std::size_t WINDOW>
void expectWindow(const std::string &arg, const std::string &text, std::size_t span) {
  const loosetype::Window<WINDOW> copy(arg.data(), arg.size());
  EXPECT_EQ(copy.span, span) << '"' << arg << '"';
  EXPECT_EQ(copy.length, text.size()) << '"' << arg << '"';
  EXPECT_EQ(std::string(copy.text), text) << '"' << arg << '"';
}

TEST(Window, SkipsLeadingWhiteSpaceThenCopiesAtMostTheWindow) {
  expectWindow<31>("2023-12-25", "2023-12-25", 10);
  expectWindow<31>(std::string(40, '7'), std::string(31, '7'), 31);
  expectWindow<31>(std::string(50, ' ') + "1", "1", 1);
  expectWindow<4>("    2023", "2023", 4);
  expectWindow<4>(" 2023", "2023", 4);
  expectWindow<4>("20231", "2023", 4);
  expectWindow<4>("      ", "", 0);
  expectWindow<4>("", "", 0);
  expectWindow<2>(" 1", "1", 1);
  expectWindow<2>("123", "12", 2);
  // A zero byte ends the copy but not the span, and stops the skip.
  expectWindow<31>(std::string("12\0" "34", 5), "12", 5);
  expectWindow<31>(std::string(" \0 5", 4), "", 3);
  expectWindow<31>(std::string(20, '1') + '\0' + "2", std::string(20, '1'), 22);
}

}  // namespace
