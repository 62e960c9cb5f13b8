// SPDX-License-Identifier: Apache-2.0
// The initialisers: the argument count, the declared answers and the messages.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/host.h"
#include "common/initialiser.h"
#include "tests/support/call.h"

namespace {

using namespace loosetype::test;

// Runs one table of expectations through two tests, so that all three initialisers are held to the
// same contract. With the right argument count, init returns false and fills in its row's declared
// answers; with another count it returns true and leaves a message naming the function.
struct Function {
  const char *name;
  bool (*init)(host::UDF_INIT *, host::UDF_ARGS *, char *);
  void (*deinit)(host::UDF_INIT *);
  unsigned arity;
  char maybe_null;
  unsigned long max_length;
};

// A date such as 2023-12-25 takes 10 characters, terminator not counted, and ymdToDate alone may
// answer NULL.
const Function functions[] = {
    {"IsDate", IsDate_init, IsDate_deinit, 1, 0, 1},
    {"IsNumeric", IsNumeric_init, IsNumeric_deinit, 1, 0, 1},
    {"ymdToDate", ymdToDate_init, ymdToDate_deinit, 3, 1, 10},
};

TEST(Initialisers, AcceptTheirArityWithoutLookingAtTypes) {
  for (const Function &f : functions) {
    // Types the row functions turn away are still fine here.
    Call call(std::vector<Arg>(f.arity, Typed(77)));
    host::UDF_INIT init{};
    // Marks no initialiser would write by chance: 'u' must be replaced by 0 or 1, while 31 and 'c'
    // must survive.
    init.maybe_null = 'u';
    init.decimals = 31;
    init.const_item = 'c';
    char message[loosetype::MESSAGE_SIZE];
    std::memset(message, '#', sizeof message);
    EXPECT_FALSE(f.init(&init, call.args(), message)) << f.name;
    EXPECT_EQ(init.maybe_null, f.maybe_null) << f.name;
    EXPECT_EQ(init.max_length, f.max_length) << f.name;
    EXPECT_EQ(init.decimals, 31u) << f.name;
    EXPECT_EQ(init.const_item, 'c') << f.name;
    EXPECT_EQ(message[0], '#') << f.name;
    f.deinit(&init);
  }
}

TEST(Initialisers, RefuseAnyOtherCountWithTheirMessage) {
  for (const Function &f : functions) {
    for (unsigned count : {0u, 1u, 2u, 3u, 4u, 255u}) {
      // The counts are shared, so each function skips its own: 3 is refused by IsDate but right
      // for ymdToDate.
      if (count == f.arity) continue;
      Call call(std::vector<Arg>(count, Int(1)));
      host::UDF_INIT init{};
      // Exactly the buffer the message may fill, so a longer one is caught.
      std::unique_ptr<char[]> message(new char[loosetype::MESSAGE_SIZE]);
      EXPECT_TRUE(f.init(&init, call.args(), message.get())) << f.name;
      EXPECT_EQ(std::string(message.get()),
                std::string("Wrong number of arguments to ") + f.name + ".");
    }
  }
}

}  // namespace
