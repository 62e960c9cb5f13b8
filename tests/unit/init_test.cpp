// SPDX-License-Identifier: Apache-2.0
// The initialisers: the argument count, the declared answers and the messages.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/host.h"
#include "common/initialiser.h"
#include "tests/support/entry_table.h"

namespace {

using namespace loosetype::test;

class Initialiser : public testing::TestWithParam<Function> {};

TEST_P(Initialiser, AcceptsItsArityWithoutLookingAtTypes) {
  const Function &f = GetParam();
  const EntryPoints &e = entryPointsOf(f);
  // Types the row functions turn away are still fine here.
  Call call(std::vector<Arg>(f.arity, Typed(77)));
  host::UDF_INIT init{};
  init.maybe_null = 'u';
  init.decimals = 31;
  init.const_item = 'c';
  char message[loosetype::MESSAGE_SIZE];
  std::memset(message, '#', sizeof message);
  EXPECT_FALSE(e.init(&init, call.args(), message));
  EXPECT_EQ(init.maybe_null, f.maybe_null);
  EXPECT_EQ(init.max_length, f.max_length);
  EXPECT_EQ(init.decimals, 31u);
  EXPECT_EQ(init.const_item, 'c');
  EXPECT_EQ(message[0], '#');
  e.deinit(&init);
}

TEST_P(Initialiser, RefusesAnyOtherCountWithItsMessage) {
  const Function &f = GetParam();
  for (unsigned count : {0u, 1u, 2u, 3u, 4u, f.arity + 1, 255u}) {
    if (count == f.arity) continue;
    Call call(std::vector<Arg>(count, Int(1)));
    host::UDF_INIT init{};
    // Exactly the buffer the message may fill, so a longer one is caught,
    // and none of it zero beforehand, so that a refusal written without its
    // terminator is caught too: the server prints up to the first zero byte.
    std::unique_ptr<char[]> message(new char[loosetype::MESSAGE_SIZE]);
    std::memset(message.get(), '#', loosetype::MESSAGE_SIZE);
    EXPECT_TRUE(entryPointsOf(f).init(&init, call.args(), message.get())) << count;
    const std::string refusal = std::string("Wrong number of arguments to ") + f.name + ".";
    ASSERT_LT(refusal.size(), loosetype::MESSAGE_SIZE);
    // The refusal, its zero byte, and the rest of the buffer as it was.
    std::string expected = refusal + '\0';
    expected.resize(loosetype::MESSAGE_SIZE, '#');
    EXPECT_EQ(std::string(message.get(), loosetype::MESSAGE_SIZE), expected) << count;
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, Initialiser, testing::ValuesIn(FUNCTIONS), FunctionName());

}  // namespace
