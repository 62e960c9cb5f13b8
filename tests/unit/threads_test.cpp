// SPDX-License-Identifier: Apache-2.0
// Every row function called from many threads at once, on the same arguments,
// answers as it does alone. Under ThreadSanitizer this also shows
// that the functions share no state.
#include <atomic>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/call.h"
#include "tests/support/entry_table.h"

namespace {

using namespace loosetype::test;

// The function's answers on each call's records, as one text.
std::string answerAll(const Function &f, std::vector<Call> &calls) {
  std::string answers;
  for (Call &call : calls) answers += answerOf(f, call).value_or("NULL") + '|';
  return answers;
}

class Threads : public testing::TestWithParam<Function> {};

TEST_P(Threads, ManyThreadsOnSharedInputsAnswerAsOne) {
  const Function &f = GetParam();
  std::vector<Arg> inputs;
  for (const char *text : {"2023-12-25", " 12/25/23 ", "20240229", "2023-02-29", "1e5", "  -1.5e3",
                           "0x1A", "abc", "", "   2023", "12", "inf"})
    inputs.push_back(Text(text));
  for (long long n : {20231225LL, 231225LL, 0LL, -5LL, 12345LL}) inputs.push_back(Int(n));
  inputs.push_back(Real(1.5));
  inputs.push_back(Decimal("12.5"));
  inputs.push_back(Null());

  // The same argument in every place; every thread calls on these records.
  std::vector<Call> calls;
  for (const Arg &input : inputs) calls.emplace_back(std::vector<Arg>(f.arity, input));
  const std::string alone = answerAll(f, calls);
  constexpr int THREADS = 16, ROUNDS = 200;
  std::vector<int> mismatches(THREADS, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < ROUNDS; ++round) mismatches[t] += answerAll(f, calls) != alone;
    });
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < THREADS; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

INSTANTIATE_TEST_SUITE_P(Functions, Threads, testing::ValuesIn(FUNCTIONS), FunctionName());

// IsNumeric reads the radix character of the calling thread's own locale,
// side by side with threads in another: a comma in de_DE.UTF-8, a point in
// C. A radix read from a record the process shares (glibc's localeconv fills
// one for every thread) would now and then be another thread's.
TEST(Radix, EachThreadReadsTheRadixOfItsOwnLocale) {
#ifdef _WIN32
  GTEST_SKIP() << "the C runtime keeps one locale for all threads";
#else
  const locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  const locale_t point = newlocale(LC_ALL_MASK, "C", nullptr);
  ASSERT_NE(comma, nullptr) << "de_DE.UTF-8 is not installed: scripts/test.sh makes it";
  ASSERT_NE(point, nullptr);
  Call with_comma(std::vector<Arg>{Text("1,5")}), with_point(std::vector<Arg>{Text("1.5")});
  constexpr int THREADS = 8, ROUNDS = 200000;
  std::vector<int> wrong(THREADS, 0);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      const bool in_comma = t % 2 == 0;
      const locale_t before = uselocale(in_comma ? comma : point);
      // All start together, so that the threads of both locales overlap.
      ++ready;
      while (ready < THREADS) std::this_thread::yield();
      host::UDF_INIT init{};
      char is_null = 0, error = 0;
      for (int round = 0; round < ROUNDS; ++round) {
        wrong[t] += IsNumeric(&init, with_comma.args(), &is_null, &error) != (in_comma ? 1 : 0);
        wrong[t] += IsNumeric(&init, with_point.args(), &is_null, &error) != (in_comma ? 0 : 1);
      }
      uselocale(before);
    });
  for (std::thread &thread : threads) thread.join();
  freelocale(comma);
  freelocale(point);
  for (int t = 0; t < THREADS; ++t)
    EXPECT_EQ(wrong[t], 0) << "thread " << t << (t % 2 == 0 ? " in de_DE.UTF-8" : " in C");
#endif
}

}  // namespace
