// ymdToDate: the parts as text and as integers, the widths, and NULL.
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/call.h"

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
      {Int(12345), Int(1), Int(1), "1234-01-01"},
      {Int(-5), Int(1), Int(1), "1995-01-01"},
      {Int(-5000), Int(1), Int(1), "-300-01-01"},
      {Int(LLONG_MIN), Int(1), Int(1), "-922-01-01"},
      {Int(LLONG_MAX), Int(LLONG_MAX), Int(LLONG_MIN), "9223-92--9"},
      // Formatted, not validated.
      {Int(2023), Int(13), Int(45), "2023-13-45"},
      {Int(2023), Int(123), Int(-5), "2023-12--5"},
      {Int(2023), Int(-15), Int(1), "2023--1-01"},
      {Int(2023), Int(0), Int(5), NULL_},
      {Int(2023), Int(5), Int(0), NULL_},
  });
}

TEST(YmdToDate, TextParts) {
  expectAnswers({
      {Text("2023"), Text("12"), Text("25"), "2023-12-25"},
      {Text("23"), Text("1"), Text("5"), "2023-01-05"},
      {Text("-5"), Text("1"), Text("1"), "1995-01-01"},
      {Text("+5"), Int(1), Int(1), "2005-01-01"},
      {Text("-999"), Int(1), Int(1), "1001-01-01"},
      // What does not convert is written as it stands.
      {Text("abcd"), Text("ab"), Text("cd"), "abcd-ab-cd"},
      {Text("1e3"), Int(1), Int(1), "1e3-01-01"},
      {Text("12 3"), Int(1), Int(1), "12 3-01-01"},
      {Int(2023), Text("-1"), Text("x"), "2023--1-0x"},
      // Only the first four and two bytes count.
      {Text("20231"), Text("123"), Text("456"), "2023-12-45"},
      {Int(2023), Text("0"), Int(5), NULL_},
      {Int(2023), Text("00"), Int(5), NULL_},
      {Int(2023), Text(""), Int(5), NULL_},
      {Int(2023), Int(5), Text(" 0"), NULL_},
      {Int(2023), Text("05"), Text("0 "), NULL_},
      {Text(""), Int(1), Int(1), NULL_},
      {Text(" \t "), Int(1), Int(1), NULL_},
  });
}

TEST(YmdToDate, LeadingWhiteSpaceDoesNotShiftTheWindow) {
  expectAnswers({
      {Text(" 2023"), Int(1), Int(1), "2023-01-01"},
      {Text("    2023"), Int(1), Int(1), "2023-01-01"},
      {Text(" 23 "), Text(" 12"), Text("12 "), "2023-12-12"},
      {Text("  7"), Text("\t\t3"), Text("   4   "), "2007-03-04"},
      // Zero bytes end a part.
      {Text(std::string("20\0" "23", 5)), Int(1), Int(1), "2020-01-01"},
      {Int(2023), Text(std::string("\0" "1", 2)), Int(1), NULL_},
  });
}

TEST(YmdToDate, OnlyTextAndIntegersMakeParts) {
  const Arg others[] = {Real(2023.0), Decimal("12"), Typed(host::ROW_RESULT),
                        Typed(5), Typed(-1), Null(host::STRING_RESULT),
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
