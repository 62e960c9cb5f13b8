// SPDX-License-Identifier: Apache-2.0
// loosetype.dll as a Windows server loads it: LoadLibrary, each entry point
// found by its name, called with records laid out by the server's own header,
// whose lengths are 32 bits on Windows. Takes the DLL's path.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <mysql.h>

#include "tests/support/functions.h"

namespace {

HMODULE dll = nullptr;

// The entry point `name`, as a function of type F.
template <typename F>
F entry(const char *name) {
  const FARPROC found = GetProcAddress(dll, name);
  EXPECT_NE(found, nullptr) << name;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(found));
}

using Init = my_bool (*)(UDF_INIT *, UDF_ARGS *, char *);
using Integer = long long (*)(UDF_INIT *, UDF_ARGS *, char *, char *);
using String = char *(*)(UDF_INIT *, UDF_ARGS *, char *, unsigned long *, char *, char *);

// One call's records as the server fills them, from texts of which only the
// first `length` bytes are the argument.
class Records {
 public:
  explicit Records(std::vector<std::pair<std::string, unsigned long>> texts)
      : texts_(std::move(texts)) {
    for (auto &[text, length] : texts_) {
      types_.push_back(STRING_RESULT);
      pointers_.push_back(text.data());
      lengths_.push_back(length);
    }
    args.arg_count = static_cast<unsigned>(texts_.size());
    args.arg_type = types_.data();
    args.args = pointers_.data();
    args.lengths = lengths_.data();
  }
  UDF_ARGS args{};

 private:
  std::vector<std::pair<std::string, unsigned long>> texts_;
  std::vector<Item_result> types_;
  std::vector<char *> pointers_;
  std::vector<unsigned long> lengths_;
};

long long integerCall(const char *name, Records records) {
  UDF_INIT init{};
  char is_null = 0, error = 0;
  return entry<Integer>(name)(&init, &records.args, &is_null, &error);
}

TEST(Dll, ReadsTheServersRecords) {
  EXPECT_EQ(integerCall("IsDate", Records({{"2023-12-25 and more", 10}})), 1);
  EXPECT_EQ(integerCall("IsDate", Records({{"2023-02-29", 10}})), 0);
  EXPECT_EQ(integerCall("IsNumeric", Records({{" -1.5e3 ", 8}})), 1);
  EXPECT_EQ(integerCall("IsNumeric", Records({{"12abc", 2}})), 1);
  EXPECT_EQ(integerCall("IsNumeric", Records({{"0x1A", 4}})), 0);

  long long number = 20231225;
  Item_result type = INT_RESULT;
  char *pointer = reinterpret_cast<char *>(&number);
  unsigned long length = sizeof number;
  UDF_ARGS args{};
  args.arg_count = 1;
  args.arg_type = &type;
  args.args = &pointer;
  args.lengths = &length;
  UDF_INIT init{};
  char is_null = 0, error = 0;
  EXPECT_EQ(entry<Integer>("IsDate")(&init, &args, &is_null, &error), 1);
}

// Three lengths side by side: read with any other width, the first would
// take in the second.
TEST(Dll, ReadsEachOfThreeLengths) {
  Records records({{"23", 2}, {"1", 1}, {"5", 1}});
  UDF_INIT init{};
  char message[MYSQL_ERRMSG_SIZE] = "";
  ASSERT_EQ(entry<Init>("ymdToDate_init")(&init, &records.args, message), 0) << message;
  char result[255], is_null = 0, error = 0;
  unsigned long length = 0;
  const char *answer =
      entry<String>("ymdToDate")(&init, &records.args, result, &length, &is_null, &error);
  ASSERT_EQ(is_null, 0);
  EXPECT_EQ(std::string(answer, length), "2023-01-05");
  entry<void (*)(UDF_INIT *)>("ymdToDate_deinit")(&init);
}

// Each function's three entry points, by their plain names: its initialiser
// takes its count of arguments and refuses one more.
class DllFunction : public testing::TestWithParam<loosetype::test::Function> {};

TEST_P(DllFunction, ExportsItsEntryPoints) {
  const loosetype::test::Function &f = GetParam();
  const std::string name = f.name;
  EXPECT_NE(GetProcAddress(dll, name.c_str()), nullptr) << name;
  for (unsigned count : {f.arity, f.arity + 1}) {
    Records records(std::vector<std::pair<std::string, unsigned long>>(count, {"1", 1}));
    UDF_INIT init{};
    char message[MYSQL_ERRMSG_SIZE] = "";
    const bool refused = entry<Init>((name + "_init").c_str())(&init, &records.args, message) != 0;
    EXPECT_EQ(refused, count != f.arity) << name << " with " << count;
    if (refused)
      EXPECT_EQ(std::string(message), "Wrong number of arguments to " + name + ".");
    else
      entry<void (*)(UDF_INIT *)>((name + "_deinit").c_str())(&init);
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, DllFunction, testing::ValuesIn(loosetype::test::FUNCTIONS),
                         loosetype::test::FunctionName());

// The two helpers, by their C++ names.
TEST(Dll, ExportsTheHelpers) {
  EXPECT_EQ(entry<long long (*)(long long)>("_Z13fix2DigitYearx")(23), 2023);
  char text[] = "  a b  ";
  EXPECT_STREQ(entry<char *(*)(char *)>("_Z14trimWhiteSpacePc")(text), "a b");
}

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dll_test LOOSETYPE_DLL\n");
    return 2;
  }
  dll = LoadLibraryA(argv[1]);
  if (dll == nullptr) {
    std::fprintf(stderr, "LoadLibrary %s failed: %lu\n", argv[1], GetLastError());
    return 1;
  }
  return RUN_ALL_TESTS();
}
