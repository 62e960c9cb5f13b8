// SPDX-License-Identifier: Apache-2.0
// The library's own scanning and formatting against the plain C library, over
// random inputs, in the C locale, in one whose radix character is a comma, in
// one whose radix character is two bytes and in one in which a byte from 0x80
// up is white space.
#ifndef _WIN32
#include <langinfo.h>
#endif

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "common/integer.h"
#include "tests/support/call.h"
#include "tests/support/entry_table.h"
#include "tests/support/reference.h"

namespace {

using namespace loosetype::test;
namespace reference = loosetype::reference;

constexpr int ROUNDS = 200000;
#ifdef _WIN32
// As Windows names it. Its C runtime, msvcrt, has no UTF-8 locale, and so no
// radix character of two bytes; its code page 1252 makes the no-break space,
// 0xA0, white space.
const char *const COMMA_LOCALE = "German_Germany.1252";
const char *const NBSP_SPACE_LOCALE = COMMA_LOCALE;
const char *const OTHER_LOCALES[] = {COMMA_LOCALE};
#else
const char *const COMMA_LOCALE = "de_DE.UTF-8";
// Its radix character is U+066B, the two bytes D9 AB.
const char *const TWO_BYTE_RADIX_LOCALE = "ps_AF.UTF-8";
const char *const TWO_BYTE_RADIX = "\xD9\xAB";
// Latin-1 whose no-break space, 0xA0, is white space; the test's own, which
// CTest makes (tests/unit/latin1_nbsp_space) in LOOSETYPE_TEST_LOCPATH.
const char *const NBSP_SPACE_LOCALE = "latin1_nbsp_space";
const char *const OTHER_LOCALES[] = {COMMA_LOCALE, TWO_BYTE_RADIX_LOCALE, NBSP_SPACE_LOCALE};

// Opens a locale installed on the machine, or the test's own.
locale_t openLocale(const char *name) {
  if (std::strcmp(name, NBSP_SPACE_LOCALE) != 0) return newlocale(LC_ALL_MASK, name, nullptr);
  const char *path = std::getenv("LOOSETYPE_TEST_LOCPATH");
  if (path == nullptr) return nullptr;
  // The C library reads LOCPATH at each opening, and then only there; the
  // caller's own, where the machine's locales are (under emulation), stays.
  const char *const outer = std::getenv("LOCPATH");
  const std::string saved = outer != nullptr ? outer : "";
  setenv("LOCPATH", path, 1);
  const locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
  if (outer != nullptr)
    setenv("LOCPATH", saved.c_str(), 1);
  else
    unsetenv("LOCPATH");
  return locale;
}
#endif

// This thread in a locale while it lives; on Windows the whole process,
// whose C runtime keeps one locale for all its threads.
class InLocale {
 public:
  explicit InLocale(const char *name) {
#ifdef _WIN32
    entered_ = std::setlocale(LC_ALL, name) != nullptr;
#else
    locale_ = openLocale(name);
    entered_ = locale_ != nullptr;
    if (entered_) before_ = uselocale(locale_);
#endif
  }
  InLocale(const InLocale &) = delete;
  InLocale &operator=(const InLocale &) = delete;
  ~InLocale() {
    if (!entered_) return;
#ifdef _WIN32
    std::setlocale(LC_ALL, "C");
#else
    uselocale(before_);
    freelocale(locale_);
#endif
  }
  bool entered() const { return entered_; }

 private:
  bool entered_;
#ifndef _WIN32
  locale_t locale_, before_ = nullptr;
#endif
};

// Texts made mostly of what numbers and dates are made of, and some noise.
class Texts {
 public:
  std::string next(std::size_t longest = 36) {
    static const char alphabet[] = "0123456789000111+-.,/eEexXinfINFaAtyNn()  \t\n\v\f\r";
    std::string t;
    const auto length = static_cast<std::size_t>(random_() % (longest + 1));
    for (std::size_t i = 0; i < length; ++i) {
      const auto roll = random_() % 100;
      t += roll < 94   ? alphabet[random_() % (sizeof alphabet - 1)]
           : roll < 97 ? static_cast<char>(random_() % 256)
                       : '\0';
    }
    return t;
  }
  long long integer() {
    switch (random_() % 4) {
      case 0: return static_cast<long long>(random_());
      case 1: return static_cast<long long>(random_() % 200000) - 100000;
      case 2: return static_cast<long long>(random_() % 100000000);
      default: {
        const long long edges[] = {LLONG_MIN, LLONG_MIN + 1, LLONG_MAX, -1,   0,     9,  10, 99,
                                   100,       999,           1000,      9999, 10000, -9, -10};
        return edges[random_() % (sizeof edges / sizeof edges[0])];
      }
    }
  }
  Arg part() {
    return random_() % 3 == 0 ? Int(integer() % (random_() % 2 ? 100 : LLONG_MAX)) : Text(next(6));
  }
  unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  // An argument of any kind the server sends: mostly texts and integers,
  // some of them long or padded, and the other types and NULL.
  Arg any() {
    switch (pick(16)) {
      case 0: return Real(static_cast<double>(integer()) / 7);
      case 1: return Decimal(next(8));
      case 2: return Null(pick(2) ? host::STRING_RESULT : host::INT_RESULT);
      case 3: return Typed(pick(2) ? host::ROW_RESULT : 77, next(4));
      case 4: return Text(std::string(pick(300), " \t\n"[pick(3)]) + next(8));
      case 5:
      case 6:
      case 7: return Int(integer() % (pick(2) ? 100 : LLONG_MAX));
      default: return Text(next(pick(2) ? 6 : 36));
    }
  }
  // A text in one of the shapes dates come in ('9' a digit, '/' a
  // separator), often with one byte changed to a neighbour of the bytes
  // allowed there, or to any byte.
  std::string dateShape() {
    static const char *const shapes[] = {"9999/99/99", "99/99/9999", "99999999", "99/99/99",
                                         "9999/9/9",   "999999",     "9/9/99",   "99/99/999"};
    std::string t = shapes[pick(sizeof shapes / sizeof shapes[0])];
    for (char &c : t) c = c == '9' ? static_cast<char>('0' + pick(10)) : "-./"[pick(3)];
    if (pick(3) == 0) {
      static const char nearby[] = {',', '0', '/', '9', ':', '-', ' ', '\0', '\x80', '\xad'};
      t[pick(static_cast<unsigned>(t.size()))] =
          pick(2) ? nearby[pick(sizeof nearby)] : static_cast<char>(pick(256));
    }
    return t;
  }

 private:
  std::mt19937_64 random_{1753};
};

// Runs the body in the C locale, then in each of the others, for this thread.
template <typename Body>
void inEveryLocale(Body body) {
  body("C");
  for (const char *name : OTHER_LOCALES) {
    const InLocale in(name);
    ASSERT_TRUE(in.entered()) << name << " is not installed: scripts/test.sh and CTest make it";
    body(name);
  }
}

TEST(Differential, NumberTextsAnswerAsStrtodReadsThem) {
  inEveryLocale([](const char *locale) {
    Texts texts;
    int mismatches = 0;
    for (int i = 0; i < ROUNDS && mismatches < 5; ++i) {
      // Mostly within the window, so that the reading itself is judged.
      const Arg text = Text(texts.next(33));
      if (callIsNumeric(text) != reference::isNumeric(text)) {
        ++mismatches;
        ADD_FAILURE() << locale << ": \"" << text.bytes << '"';
      }
    }
  });
}

TEST(Differential, FunctionsAnswerAsTheCLibraryReadsThem) {
  inEveryLocale([](const char *locale) {
    Texts texts;
    int mismatches = 0;
    for (int i = 0; i < ROUNDS && mismatches < 5; ++i) {
      const Arg text = Text(texts.next());
      const Arg number = Int(texts.integer());
      const Arg year = texts.part(), month = texts.part(), day = texts.part();
      const bool same = callIsNumeric(text) == reference::isNumeric(text) &&
                        callIsDate(text) == reference::isDate(text) &&
                        callIsDate(number) == reference::isDate(number) &&
                        callYmdToDate(year, month, day) == reference::ymdToDate(year, month, day);
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << locale << ": text \"" << text.bytes << "\", year \"" << year.bytes
                      << "\", month \"" << month.bytes << "\", day \"" << day.bytes << '"';
      }
    }
  });
}

TEST(Differential, DateShapesAnswerAsTheCLibraryReadsThem) {
  Texts texts;
  for (int i = 0; i < ROUNDS; ++i) {
    const Arg text = Text(texts.dateShape());
    ASSERT_EQ(callIsDate(text), reference::isDate(text)) << '"' << text.bytes << '"';
  }
}

// Random texts almost never hold the two radix bytes in a row: a number
// written with them, and what is near it, read as strtod reads them.
TEST(Differential, ATwoByteRadixReadsAsStrtodReadsIt) {
#ifdef _WIN32
  GTEST_SKIP() << "msvcrt has no UTF-8 locale, so no radix character of two bytes";
#else
  const InLocale in(TWO_BYTE_RADIX_LOCALE);
  ASSERT_TRUE(in.entered()) << TWO_BYTE_RADIX_LOCALE
                            << " is not installed: scripts/test.sh makes it";
  ASSERT_STREQ(nl_langinfo(RADIXCHAR), TWO_BYTE_RADIX);
  const std::string radix = TWO_BYTE_RADIX;
  const struct {
    std::string text;
    long long answer;
  } cases[] = {
      {"1" + radix + "5", 1},
      {" -1" + radix + "5e3 ", 1},
      {radix + "5", 1},
      {"1" + radix, 1},
      {"0" + radix + "5", 1},  // a zero first, as in hexadecimal
      {"1.5", 0},              // the point is no radix here
      {"1\xD9"
       "5",
       0},  // half the radix
      {"1" + radix + radix + "5", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(callIsNumeric(Text(c.text)), c.answer) << '"' << c.text << '"';
    EXPECT_EQ(reference::isNumeric(Text(c.text)), c.answer) << '"' << c.text << '"';
  }
#endif
}

// Each function of cmake/Functions.cmake against its model (reference.h).
class EachFunction : public testing::TestWithParam<Function> {};

// Compares one call with the model; answers whether they agree.
bool agrees(const Function &f, const std::vector<Arg> &args, const char *locale) {
  const std::optional<std::string> mine = answerOf(f, args), model = reference::answerOf(f, args);
  if (mine == model) return true;
  std::string shown;
  for (const Arg &a : args)
    shown += (shown.empty() ? "" : ", ") + std::string(a.null ? "NULL" : "type ") +
             (a.null ? "" : std::to_string(a.type) + " \"" + a.bytes + '"');
  ADD_FAILURE() << f.name << "(" << shown << ") in " << locale << ": " << mine.value_or("NULL")
                << ", its model " << model.value_or("NULL");
  return false;
}

TEST_P(EachFunction, AnswersAsItsModelOnArgumentsOfEveryType) {
  const Function &f = GetParam();
  inEveryLocale([&f](const char *locale) {
    Texts texts;
    int mismatches = 0;
    for (int i = 0; i < ROUNDS / 4 && mismatches < 5; ++i) {
      std::vector<Arg> args;
      for (unsigned k = 0; k < f.arity; ++k) args.push_back(texts.any());
      mismatches += !agrees(f, args, locale);
    }
  });
}

// The classes of a text argument: every byte in every place of texts of the
// shapes the functions read (the function's sample and a few more), and
// every white space at each length around the windows and the bytes a
// length takes, before, after and around the content. Random texts reach few
// of these: a byte that no rule names, like '_', met among digits.
TEST_P(EachFunction, AnswersAsItsModelForEveryByteInEveryPlaceAndEveryPadding) {
  const Function &f = GetParam();
  std::vector<Arg> sample;
  for (const std::string &literal : f.sampleArguments())
    sample.push_back(argumentOfLiteral(literal));
  const char *const spaces[] = {"\t", "\n", "\v", "\f", "\r", " ", "\xA0", "\x85"};
  const std::size_t lengths[] = {1,  2,   3,   4,   5,   29,  30,    31,   32,
                                 33, 254, 255, 256, 257, 300, 65535, 65536};
  inEveryLocale([&](const char *locale) {
    int mismatches = 0;
    for (std::size_t place = 0; place < f.arity && mismatches < 5; ++place) {
      std::vector<std::string> bases = {"2023-12-25", "12/25/23", "20231225", "1000", "-1.5e3",
                                        "1e5",        "12",       "5",        "inf",  "1.5"};
      const Arg &own = sample[place];
      if (own.type == host::STRING_RESULT) {
        bases.push_back(own.bytes);
      } else {
        long long value;
        std::memcpy(&value, own.bytes.data(), sizeof value);
        bases.push_back(std::to_string(value));
      }
      std::vector<Arg> args = sample;
      auto check = [&](const std::string &text) {
        args[place] = Text(text);
        mismatches += !agrees(f, args, locale);
      };
      for (const std::string &base : bases) {
        for (int byte = 0; byte < 256 && mismatches < 5; ++byte) {
          const char c = static_cast<char>(byte);
          for (std::size_t at = 0; at <= base.size(); ++at) {
            check(base.substr(0, at) + c + base.substr(at));
            if (at < base.size()) check(base.substr(0, at) + c + base.substr(at + 1));
          }
        }
        for (const char *space : spaces) {
          for (std::size_t n : lengths) {
            const std::string pad(n, space[0]);
            check(pad + base);
            check(base + pad);
            check(pad + base + pad);
          }
        }
        // Contents of each length around the windows: zeros or digits before
        // and after.
        for (std::size_t n = 0; n <= 40; ++n) {
          check(std::string(n, '0') + base);
          check(base + std::string(n, '0'));
          check(std::string(n, '1') + base);
        }
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Functions, EachFunction, testing::ValuesIn(FUNCTIONS), FunctionName());

TEST(Differential, WhiteSpaceIsWhatIsspaceSaysInTheLocale) {
  const std::string nbsp = "\xA0", date = "2023-12-25";
  const struct {
    std::string text;
    long long isDate, isNumeric;
  } cases[] = {
      {nbsp + date + nbsp, 1, 0},
      {nbsp + "12" + nbsp, 0, 1},
      {std::string(40, '\xA0') + date + std::string(40, '\xA0'), 1, 0},
      {date + std::string(21, '\xA0') + "x", 0, 0},  // past the window only white space
      {date + nbsp + "1", 0, 0},
      {nbsp, 0, 0},
  };
  {
    const InLocale in(NBSP_SPACE_LOCALE);
    ASSERT_TRUE(in.entered()) << "CTest makes " << NBSP_SPACE_LOCALE;
    EXPECT_NE(std::isspace(0xA0), 0);
    for (const auto &c : cases) {
      EXPECT_EQ(callIsDate(Text(c.text)), c.isDate) << '"' << c.text << '"';
      EXPECT_EQ(callIsNumeric(Text(c.text)), c.isNumeric) << '"' << c.text << '"';
    }
    EXPECT_EQ(callYmdToDate(Text(nbsp + "2023" + nbsp), Text(nbsp + "12"), Text("25" + nbsp)),
              date);
  }
  // Not in the C locale.
  EXPECT_EQ(callIsDate(Text(nbsp + date)), 0);
}

TEST(Differential, FormatDecimalWritesAsSnprintf) {
  Texts texts;
  for (int i = 0; i < ROUNDS; ++i) {
    const long long value = texts.integer();
    const std::size_t size = 1 + texts.pick(24);
    const int width = static_cast<int>(texts.pick(4));
    char expected[32], written[32];
    std::snprintf(expected, size, "%0*lld", width, value);
    const std::size_t n = loosetype::formatDecimal(written, size, value, width);
    ASSERT_STREQ(written, expected) << value << " in " << size << ", width " << width;
    ASSERT_EQ(n, std::strlen(expected));
  }
}

TEST(Differential, ReadIntegerReadsAsStrtoll) {
  // The texts at either limit first, where reading saturates, then random ones.
  const char *const limits[] = {"9223372036854775806",  "9223372036854775807",
                                "9223372036854775808",  "99999999999999999999",
                                "-9223372036854775807", "-9223372036854775808",
                                "-9223372036854775809", "+00009223372036854775807",
                                "922337203685477580",   "-922337203685477580"};
  Texts texts;
  for (int i = 0; i < ROUNDS; ++i) {
    std::string text =
        i < static_cast<int>(sizeof limits / sizeof limits[0]) ? limits[i] : texts.next(30);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && reference::space(text[0])) text.erase(0, 1);  // as callers pass it
    char *end;
    const long long expected = std::strtoll(text.c_str(), &end, 10);
    long long value = 0;
    const bool whole = end != text.c_str() && *end == '\0';
    const GuardedBytes bytes(text);
    ASSERT_EQ(loosetype::readInteger(bytes.data(), text.size(), &value), whole)
        << '"' << text << '"';
    if (whole) {
      ASSERT_EQ(value, expected) << '"' << text << '"';
    }
  }
}

}  // namespace
