// SPDX-License-Identifier: Apache-2.0
// Every row function called from many threads at once, on the same argument
// records, answers as it does alone. Under ThreadSanitizer this also shows
// that the functions share no state.
#include <atomic>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/call.h"

namespace {

using namespace loosetype::test;

// The answers of all three functions on each input, as one text.
std::string answerAll(std::vector<Call> &inputs) {
  std::string answers;
  char result[RESULT_SIZE];
  for (Call &call : inputs) {
    host::UDF_INIT init{};
    char is_null = 0, error = 0;
    unsigned long length = 0;
    answers += std::to_string(IsDate(&init, call.args(), &is_null, &error));
    answers += std::to_string(IsNumeric(&init, call.args(), &is_null, &error));
    // The same argument in all three places.
    host::UDF_ARGS three = *call.args();
    host::Item_result types[3] = {three.arg_type[0], three.arg_type[0], three.arg_type[0]};
    char *pointers[3] = {three.args[0], three.args[0], three.args[0]};
    unsigned long lengths[3] = {three.lengths[0], three.lengths[0], three.lengths[0]};
    three.arg_count = 3;
    three.arg_type = types;
    three.args = pointers;
    three.lengths = lengths;
    ymdToDate(&init, &three, result, &length, &is_null, &error);
    answers += is_null ? std::string("NULL") : std::string(result, length);
    answers += '|';
  }
  return answers;
}

TEST(Threads, ManyThreadsOnSharedInputsAnswerAsOne) {
  std::vector<Call> inputs;
  for (const char *text : {"2023-12-25", " 12/25/23 ", "20240229", "2023-02-29", "1e5", "  -1.5e3",
                           "0x1A", "abc", "", "   2023", "12", "inf"})
    inputs.emplace_back(std::vector<Arg>{Text(text)});
  for (long long n : {20231225LL, 231225LL, 0LL, -5LL, 12345LL})
    inputs.emplace_back(std::vector<Arg>{Int(n)});
  inputs.emplace_back(std::vector<Arg>{Real(1.5)});
  inputs.emplace_back(std::vector<Arg>{Decimal("12.5")});
  inputs.emplace_back(std::vector<Arg>{Null()});

  const std::string alone = answerAll(inputs);
  constexpr int THREADS = 16, ROUNDS = 200;
  std::vector<int> mismatches(THREADS, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < ROUNDS; ++round) mismatches[t] += answerAll(inputs) != alone;
    });
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < THREADS; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// IsNumeric reads the radix character of the calling thread's own locale,
// side by side with threads in another: a comma in de_DE.UTF-8, a point in
// C. A radix read from a record the process shares (glibc's localeconv fills
// one for every thread) would now and then be another thread's.
TEST(Threads, EachThreadReadsTheRadixOfItsOwnLocale) {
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
