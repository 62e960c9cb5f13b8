// SPDX-License-Identifier: Apache-2.0
// ymdToDate: the parts as text and as integers, the widths, and NULL.
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/call.h"

namespace {

using namespace loosetype::test;

struct Case {
  Arg year, month, day;
  std::optional<std::string> answer;  // nothing for NULL
};

void expectAnswers(const std::vector<Case> &cases) {
  for (const Case &c : cases)
    EXPECT_EQ(callYmdToDate(c.year, c.month, c.day), c.answer)
        << "year \"" << c.year.bytes << "\", month \"" << c.month.bytes << "\", day \""
        << c.day.bytes << '"';
}

const std::nullopt_t NULL_ = std::nullopt;

TEST(YmdToDate, IntegerParts) {
  expectAnswers({
      {Int(2023), Int(12), Int(25), "2023-12-25"},
      {Int(23), Int(1), Int(5), "2023-01-05"},
      {Int(0), Int(1), Int(1), "2000-01-01"},
      {Int(99), Int(1), Int(1), "1999-01-01"},
      {Int(-5), Int(1), Int(1), "1995-01-01"},
      // Formatted, not validated, shorter texts included.
      {Int(2023), Int(13), Int(45), "2023-13-45"},
      {Int(2023), Int(12), Int(-5), "2023-12--5"},
      {Int(9999), Int(99), Int(99), "9999-99-99"},
      {Int(-1001), Int(1), Int(1), "999-01-01"},
      {Int(-2999), Int(1), Int(1), "-999-01-01"},  // the lowest year that fits
      {Int(-2001), Int(1), Int(1), "-1-01-01"},
      {Int(2023), Int(-9), Int(1), "2023--9-01"},
      {Int(2023), Int(0), Int(5), NULL_},
      {Int(2023), Int(5), Int(0), NULL_},
  });
}

TEST(YmdToDate, IntegerPartsWiderThanTheirPlace) {
  // The year as widened: -5000 becomes -3000, -3000 becomes -1000.
  expectAnswers({
      {Int(12345), Int(1), Int(1), NULL_},
      {Int(10000), Int(1), Int(1), NULL_},
      {Int(-5000), Int(1), Int(1), NULL_},
      {Int(-3000), Int(1), Int(1), NULL_},
      {Int(2023), Int(100), Int(5), NULL_},
      {Int(2023), Int(1), Int(123), NULL_},
      {Int(2023), Int(-15), Int(1), NULL_},
      {Int(2023), Int(-10), Int(1), NULL_},
  });
  for (const long long edge : {LLONG_MIN, LLONG_MAX}) {
    expectAnswers({
        {Int(edge), Int(1), Int(1), NULL_},
        {Int(2023), Int(edge), Int(1), NULL_},
        {Int(2023), Int(1), Int(edge), NULL_},
    });
  }
}

TEST(YmdToDate, TextParts) {
  expectAnswers({
      {Text("2023"), Text("12"), Text("25"), "2023-12-25"},
      {Text("23"), Text("1"), Text("5"), "2023-01-05"},
      {Text("-5"), Text("1"), Text("1"), "1995-01-01"},
      {Text("+5"), Int(1), Int(1), "2005-01-01"},
      {Text("-999"), Int(1), Int(1), "1001-01-01"},
      // A year text is widened whatever its width.
      {Text("0012"), Int(5), Int(6), "2012-05-06"},
      {Text("0999"), Int(1), Int(1), "2899-01-01"},
      // What does not convert is written as it stands.
      {Text("abcd"), Text("ab"), Text("cd"), "abcd-ab-cd"},
      {Text("1e3"), Int(1), Int(1), "1e3-01-01"},
      {Text("12 3"), Int(1), Int(1), "12 3-01-01"},
      {Int(2023), Text("-1"), Text("x"), "2023--1-0x"},
      {Int(2023), Text("0"), Int(5), NULL_},
      {Int(2023), Text("00"), Int(5), NULL_},
      {Int(2023), Text(""), Int(5), NULL_},
      {Int(2023), Int(5), Text(" 0"), NULL_},
      {Int(2023), Text("05"), Text("0 "), NULL_},
      {Text(""), Int(1), Int(1), NULL_},
      {Text(" \t "), Int(1), Int(1), NULL_},
  });
}

TEST(YmdToDate, TextPartsMustFitTheirWindow) {
  expectAnswers({
      // Leading white space does not shift the window, and white space may
      // follow it.
      {Text(" 2023"), Int(1), Int(1), "2023-01-01"},
      {Text("    2023"), Int(1), Int(1), "2023-01-01"},
      {Text("2023 "), Text(" 1"), Text("5 "), "2023-01-05"},
      {Text(" 23 "), Text(" 12"), Text("12 "), "2023-12-12"},
      {Text("  7"), Text("\t\t3"), Text("   4   "), "2007-03-04"},
      // Anything else past the window makes the part unusable, never cut.
      {Text("20231"), Text("12"), Text("25"), NULL_},
      {Text("2023.5"), Int(1), Int(1), NULL_},
      {Text("10000"), Int(1), Int(1), NULL_},
      {Text("-5000"), Int(1), Int(1), NULL_},
      {Int(2023), Text("123"), Int(5), NULL_},
      {Int(2023), Int(1), Text("1 2"), NULL_},
      // A zero byte is no character of a part.
      {Text(std::string("20\0"
                        "23",
                        5)),
       Int(1), Int(1), NULL_},
      {Text(std::string("202\0", 4)), Int(1), Int(1), NULL_},
      {Int(2023), Text(std::string("1\0", 2)), Int(5), NULL_},
      {Int(2023),
       Text(std::string("\0"
                        "1",
                        2)),
       Int(1), NULL_},
      {Int(2023), Int(1), Text(std::string(1, '\0')), NULL_},
  });
}

// Padding of every white space and of lengths past a byte's and two bytes'
// count, before and after each part: it is no part of the date.
TEST(YmdToDate, PaddingOfAnyLength) {
  for (const char space : {'\t', '\n', '\v', '\f', '\r', ' '}) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{254}, std::size_t{255},
                                std::size_t{256}, std::size_t{300}, std::size_t{65536}}) {
      const std::string pad(n, space);
      expectAnswers({
          {Text("2023" + pad), Text("12" + pad), Text("25" + pad), "2023-12-25"},
          {Text(pad + "2023"), Text(pad + "12"), Text(pad + "25"), "2023-12-25"},
          {Text(pad + "23" + pad), Text(pad + "1" + pad), Text(pad + "5" + pad), "2023-01-05"},
          {Int(2023), Text("12" + pad), Int(1), "2023-12-01"},
          {Int(2023), Int(1), Text(pad + "5"), "2023-01-05"},
          {Int(2023), Text(pad), Int(1), NULL_},
          {Int(2023), Text(pad + "123"), Int(1), NULL_},
          {Int(2023), Text("1" + pad + "2"), Int(1), NULL_},
          {Text(pad + "20231" + pad), Int(1), Int(1), NULL_},
      });
    }
  }
}

// Bytes that are no digits are written as they stand in a part that is no
// number, '_' and the other punctuation among them.
TEST(YmdToDate, PunctuationInParts) {
  expectAnswers({
      {Text("2_23"), Int(1), Int(1), "2_23-01-01"},
      {Text("_"), Int(1), Int(1), "_-01-01"},
      {Text("1_0"), Text("_"), Text("1_"), "1_0-0_-1_"},
      {Int(2023), Text("1,"), Text(".5"), "2023-1,-.5"},
      {Text("+_5"), Int(1), Int(1), "+_5-01-01"},
  });
}

TEST(YmdToDate, OnlyTextAndIntegersMakeParts) {
  // The type code alone decides: the floating-point argument's eight bytes
  // are 5 as an integer.
  const Arg others[] = {Real(2023.0),
                        Typed(host::REAL_RESULT, Int(5).bytes),
                        Decimal("12"),
                        Typed(host::ROW_RESULT),
                        Typed(5),
                        Typed(-1),
                        Null(host::STRING_RESULT),
                        Null(host::INT_RESULT)};
  for (const Arg &other : others) {
    expectAnswers({
        {other, Int(12), Int(25), NULL_},
        {Int(2023), other, Int(25), NULL_},
        {Int(2023), Int(12), other, NULL_},
    });
  }
}

}  // namespace
