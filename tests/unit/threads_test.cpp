// SPDX-License-Identifier: Apache-2.0
// Every row function called from many threads at once, on the same argument
// records, answers as it does alone. Under ThreadSanitizer this also shows
// that the functions share no state.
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

}  // namespace
