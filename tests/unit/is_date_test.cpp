// SPDX-License-Identifier: Apache-2.0
// IsDate: the accepted forms, the calendar, and every type code.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/call.h"

namespace {

using namespace loosetype::test;

void expectAnswers(const std::vector<IntegerCase> &cases) {
  loosetype::test::expectAnswers(IsDate, cases);
}

TEST(IsDate, TextWithSeparatorsInEitherOrder) {
  expectAnswers({
      {Text("2023-12-25"), 1},
      {Text("2023/12/25"), 1},
      {Text("2023.12.25"), 1},
      {Text("2023/12-25"), 1},
      {Text("12/25/2023"), 1},
      {Text("12/25/23"), 1},
      {Text("1-2-3"), 1},
      {Text("2023-012-0005"), 1},
      {Text("25/12/2023"), 0},  // month 25
      // A missing, extra or lone separator.
      {Text("2023-12"), 0},
      {Text("2023-12-25-"), 0},
      {Text("-12-25"), 0},
      {Text("2023--25"), 0},
      {Text("2023-12-"), 0},
      {Text("1--"), 0},
      {Text("-1-1"), 0},  // an empty first field is 0: month 0
      // Anything but digits and separators.
      {Text("2023-12-25x"), 0},
      {Text("2023 12 25"), 0},
      {Text("+2023-12-25"), 0},
      {Text("2023-1e1-01"), 0},
      // Fields too large fail the range tests; none wraps around to a valid
      // value (18446744073709553639 is 2^64 + 2023, 4294969319 is 2^32 + 2023,
      // 4294967308 is 2^32 + 12).
      {Text("99999999999-1-1"), 0},
      {Text("1-1-99999999999"), 0},
      {Text("1-1-99999999999999999999"), 0},
      {Text("1-1-18446744073709553639"), 0},
      {Text("18446744073709553639-12-25"), 0},
      {Text("12-25-18446744073709553639"), 0},
      {Text("4294969319-12-25"), 0},
      {Text("12-25-4294969319"), 0},
      {Text("2023-4294967308-25"), 0},
      {Text("4294967308/25/2023"), 0},
      {Text("0000000000000000000002023-1-1"), 1},
  });
}

TEST(IsDate, AFirstFieldOfFourDigitsIsTheYearAsWritten) {
  expectAnswers({
      {Text("0001-01-01"), 0},
      {Text("0012-05-06"), 0},
      {Text("0005-06-07"), 0},
      {Text("0999-01-01"), 0},
      {Text("1752-12-31"), 0},
      {Text("00002023-12-25"), 1},
      // Three digits or fewer: month-day-year, the year widened.
      {Text("012/25/23"), 1},
      {Text("1/1/999"), 1},
      {Text("999-01-01"), 0},
      // Only the first field of a separated date: the other years are widened.
      {Text("12/25/0023"), 1},
      {Text("1/1/0999"), 1},
      {Text("000101"), 1},
      {Text("00000101"), 1},
  });
}

TEST(IsDate, TextOfSixOrEightDigits) {
  expectAnswers({
      {Text("20231225"), 1},
      {Text("231225"), 1},
      {Text("000101"), 1},
      {Text("00000101"), 1},
      {Text("081225"), 1},
      {Text("2023122"), 0},
      {Text("202312251"), 0},
      {Text("1225"), 0},
      {Text("20231325"), 0},
      {Text(""), 0},
  });
}

TEST(IsDate, TheCalendar) {
  expectAnswers({
      {Text("2024-02-29"), 1},
      {Text("2000-02-29"), 1},
      {Text("2/29/00"), 1},
      {Text("2023-02-29"), 0},
      {Text("1900-02-29"), 0},
      {Text("2023-04-30"), 1},
      {Text("2023-04-31"), 0},
      {Text("2023-13-01"), 0},
      {Text("2023-00-10"), 0},
      {Text("2023-01-00"), 0},
      {Text("2023-12-31"), 1},
      {Text("2023-12-32"), 0},
      {Text("1753-01-01"), 1},
      {Text("9999-12-31"), 1},
      {Text("1752-12-31"), 0},
      {Text("10000-01-01"), 0},
  });
}

// Every form that holds a two-digit year widens it the same way, whichever
// path reads the form. Only the leap day of the year 00 tells the 2000s from
// the 1900s (a century apart the other years agree on every day), so every
// two-digit year's last days of every month are asked, in each form.
TEST(IsDate, EveryFormWidensATwoDigitYearAlike) {
  constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int yy = 0; yy < 100; ++yy) {
    const int year = yy <= 40 ? 2000 + yy : 1900 + yy;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    for (int month = 1; month <= 12; ++month) {
      for (int day = 28; day <= 31; ++day) {
        const long long answer = day <= DAYS[month - 1] + (month == 2 && leap);
        char mm_dd_yy[9], m_dd_yy[9], yymmdd[7];
        std::snprintf(mm_dd_yy, sizeof mm_dd_yy, "%02d/%02d/%02d", month, day, yy);
        std::snprintf(m_dd_yy, sizeof m_dd_yy, "%d-%02d.%02d", month, day, yy);
        std::snprintf(yymmdd, sizeof yymmdd, "%02d%02d%02d", yy, month, day);
        for (const char *text : {mm_dd_yy, m_dd_yy, yymmdd})
          EXPECT_EQ(callIsDate(Text(text)), answer) << '"' << text << '"';
      }
    }
  }
}

TEST(IsDate, WhiteSpaceAndTheWindow) {
  const std::string date = "2023-12-25";
  expectAnswers({
      {Text(" 2023-12-25 "), 1},
      {Text(" \t\n\v\f\r"), 0},
      {Text(date + std::string(30, ' ')), 1},
      {Text(std::string(40, ' ') + date + std::string(40, '\n')), 1},
      // Past the window only white space may follow.
      {Text(date + std::string(21, ' ') + "not a date"), 0},
      {Text(date + std::string(21, ' ') + "x"), 0},
      {Text(date + std::string(20, ' ') + "x"), 0},
      {Text(std::string(40, ' ') + date + std::string(21, ' ') + "x"), 0},
      // Zeros before a year make a date of exactly the window's 31 bytes, in
      // either order, and one of 32, which is not judged.
      {Text(std::string(21, '0') + date), 1},
      {Text("12/25/" + std::string(23, '0') + "23"), 1},
      {Text(std::string(22, '0') + date), 0},
      {Text("12/25/" + std::string(24, '0') + "23"), 0},
      // A zero byte is no white space, inside the window or past it.
      {Text(date + std::string("\0junk", 5)), 0},
      {Text(date + std::string(1, '\0')), 0},
      {Text(date + std::string(25, ' ') + std::string(1, '\0')), 0},
      {Text(std::string(" \0 2023-12-25", 13)), 0},
      {Text(std::string("2023\0-12-25", 11)), 0},
      // Bytes from 0x80 up are not white space.
      {Text("\xa0"
            "2023-12-25"),
       0},
  });
}

// A byte that is neither a digit nor a separator, in any place, is no date:
// the punctuation that no rule names among them.
TEST(IsDate, PunctuationThatNoDateHolds) {
  for (const char *mark : {"_", ",", ":", "'", "+", "#", "\\", " "}) {
    const std::string m = mark;
    expectAnswers({
        {Text("2023" + m + "12-25"), 0},
        {Text("2023-12" + m + "25"), 0},
        {Text("2023-1" + m + "2-25"), 0},
        {Text("2023-12-25" + m + "1"), 0},
        {Text("2023" + m + "1225"), 0},
        {Text("12/25/2" + m + "3"), 0},
        {Text(m + "2023-12-25" + m), m == " "},
    });
  }
}

// Padding of every white space and of lengths past a byte's and two bytes'
// count, around a date that fits the window.
TEST(IsDate, PaddingOfAnyLength) {
  for (const char space : {'\t', '\n', '\v', '\f', '\r', ' '}) {
    for (const std::size_t n : {std::size_t{254}, std::size_t{255}, std::size_t{256},
                                std::size_t{300}, std::size_t{65536}}) {
      const std::string pad(n, space);
      expectAnswers({
          {Text(pad + "2023-12-25"), 1},
          {Text("12/25/23" + pad), 1},
          {Text(pad + "20231225" + pad), 1},
          {Text(pad + "2023-02-29" + pad), 0},
          {Text(pad + std::string(22, '0') + "2023-12-25" + pad), 0},
      });
    }
  }
}

TEST(IsDate, Integers) {
  expectAnswers({
      {Int(20231225), 1},
      {Int(231225), 1},
      {Int(20000229), 1},
      {Int(101), 0},
      {Int(1231), 0},
      {Int(81225), 0},
      {Int(2023122), 0},
      {Int(100000000), 0},
      {Int(-20231225), 0},
      {Int(19000229), 0},
      {Int(100000), 0},
      {Int(17530101), 1},
      {Int(17521231), 0},
      {Int(LLONG_MAX), 0},
      {Int(LLONG_MIN), 0},
  });
}

TEST(IsDate, OtherTypesAndNull) {
  expectAnswers({
      {Real(20231225.0), 0},
      // The type code alone decides: these eight bytes are 20231225 as an
      // integer.
      {Typed(host::REAL_RESULT, Int(20231225).bytes), 0},
      {Decimal("20231225"), 0},
      {Typed(host::ROW_RESULT, "20231225"), 0},
      {Typed(5, "20231225"), 0},
      {Typed(-1, "20231225"), 0},
      {Null(host::STRING_RESULT), 0},
      {Null(host::INT_RESULT), 0},
  });
}

}  // namespace
