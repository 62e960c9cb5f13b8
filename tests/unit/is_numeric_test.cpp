// SPDX-License-Identifier: Apache-2.0
// IsNumeric: what strtod reads wholly, minus hexadecimal; every type code.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/call.h"

namespace {

using namespace loosetype::test;

void expectAnswers(const std::vector<IntegerCase> &cases) {
  loosetype::test::expectAnswers(IsNumeric, cases);
}

TEST(IsNumeric, DecimalText) {
  expectAnswers({
      {Text("123"), 1},
      {Text("-1.5e3"), 1},
      {Text("+.5"), 1},
      {Text("1e5"), 1},
      {Text("1."), 1},
      {Text("1E-5"), 1},
      {Text("0"), 1},
      {Text("1e999"), 1},
      {Text("inf"), 1},
      {Text("Infinity"), 1},
      {Text("-INF"), 1},
      {Text("nan"), 1},
      {Text("NaN(123)"), 1},
      // strtod reads these wholly, but an 'x' in any case is refused.
      {Text("nan(X)"), 0},
      {Text("nan(0X1A)"), 0},
      {Text("nan(0x1A)"), 0},
      {Text(""), 0},
      {Text("."), 0},
      {Text("-"), 0},
      {Text("abc"), 0},
      {Text("12abc"), 0},
      {Text("1,5"), 0},
      {Text("1e"), 0},
      {Text("1 2"), 0},
      {Text("0x1A"), 0},
      {Text("0X1p3"), 0},
      {Text("1e5x"), 0},
  });
}

TEST(IsNumeric, WhiteSpaceAndTheWindow) {
  expectAnswers({
      {Text(" 12 "), 1},
      {Text("12 "), 1},
      {Text("  12"), 1},
      {Text(" \t\n"), 0},
      // Leading white space does not use up the window.
      {Text(std::string(31, ' ') + "12"), 1},
      {Text(std::string(100, ' ') + "12abc"), 0},
      {Text(std::string(31, '1') + std::string(9, ' ')), 1},
      // Past the window only white space may follow; a longer number is not
      // judged.
      {Text(std::string(31, '1') + "abc"), 0},
      {Text(std::string(30, '1') + " words"), 0},
      {Text(std::string(30, '1') + "abc"), 0},
      {Text(std::string(40, '1')), 0},
      {Text(std::string(30, '1') + "e5"), 0},
      // The words, read by strtod itself, fit the same window.
      {Text("nan(" + std::string(26, '7') + ")"), 1},
      {Text("-nan(" + std::string(25, '7') + ")  "), 1},
      {Text("nan(" + std::string(27, '7') + ")"), 0},
      // A zero byte inside the text.
      {Text(std::string("12\0"
                        "34",
                        5)),
       0},
      {Text(std::string("12\0", 3)), 0},
      {Text(std::string("\0"
                        "12",
                        3)),
       0},
      // Bytes from 0x80 up are not white space.
      {Text("12\xa0"), 0},
  });
}

// Separators people write in numbers, and other punctuation, are no part of
// one: among the digits, alone, after the exponent, around the point.
TEST(IsNumeric, PunctuationThatNoNumberHolds) {
  for (const char *mark : {"_", "'", ",", ":", ";", "/", "-", "+", "#", "%", "$", "*"}) {
    const std::string m = mark;
    expectAnswers({
        {Text("1" + m + "000"), 0},
        {Text(m), 0},
        {Text("1e5" + m), 0},
        {Text(m + "1"), m == "-" || m == "+"},
        {Text("1" + m), 0},
        {Text("1." + m + "5"), 0},
        {Text("1e" + m + "5"), m == "-" || m == "+"},
        {Text("12" + m + " "), 0},
    });
  }
}

// Padding of every white space and of lengths past a byte's and two bytes'
// count, around a number that fits the window.
TEST(IsNumeric, PaddingOfAnyLength) {
  for (const char space : {'\t', '\n', '\v', '\f', '\r', ' '}) {
    for (const std::size_t n : {std::size_t{254}, std::size_t{255}, std::size_t{256},
                                std::size_t{300}, std::size_t{65536}}) {
      const std::string pad(n, space);
      expectAnswers({
          {Text(pad + "12"), 1},
          {Text("12" + pad), 1},
          {Text(pad + "-1.5e3" + pad), 1},
          {Text(pad + "1_0" + pad), 0},
          {Text(pad + std::string(32, '1') + pad), 0},
      });
    }
  }
}

TEST(IsNumeric, NumbersOfEveryKind) {
  expectAnswers({
      {Int(0), 1},
      {Int(LLONG_MIN), 1},
      {Real(-0.5), 1},
      // Exact numbers come as text under DECIMAL_RESULT, unlooked at.
      {Decimal("12.5"), 1},
      {Decimal("not looked at"), 1},
  });
}

TEST(IsNumeric, OtherTypesAndNull) {
  expectAnswers({
      {Typed(host::ROW_RESULT, "1"), 0},
      {Typed(5, "1"), 0},
      {Typed(-1, "1"), 0},
      {Null(host::STRING_RESULT), 0},
      {Null(host::INT_RESULT), 0},
      {Null(host::DECIMAL_RESULT), 0},
  });
}

}  // namespace
