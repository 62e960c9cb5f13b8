// SPDX-License-Identifier: Apache-2.0
// The row functions allocate nothing: the allocator is counted while they run.
// Its own program, since it counts every allocation the process makes.
//
// Where a sanitizer owns the allocator (AddressSanitizer, ThreadSanitizer,
// MemorySanitizer, HWAddressSanitizer; known here at compile time, however
// the build asked for it), the count comes through the sanitizer's own malloc
// hooks. Elsewhere this program puts its own malloc in front of the C
// library's, and counts through the hooks as well when a sanitizer runtime is
// linked all the same: LeakSanitizer alone, which the compiler does not
// announce, keeps operator new to its own allocator. On Windows the C
// runtime is a DLL of its own, which nothing outside it can replace: the
// linker sends the program's calls to it through this program (--wrap,
// tests/CMakeLists.txt).
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/call.h"
#include "tests/support/entry_table.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__)
#define LOOSETYPE_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer)
#define LOOSETYPE_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {
// Each thread counts its own. MinGW makes a thread's thread_local variables
// on first use, through malloc, which would count into them before they are
// made: there one count serves the program, whose test thread alone calls.
#ifdef _WIN32
bool counting = false;
int allocations = 0;
#else
thread_local bool counting = false;
thread_local int allocations = 0;
#endif
void count() {
  if (counting) ++allocations;
}
}  // namespace

#ifndef _WIN32
// As <sanitizer/allocator_interface.h> declares it (gcc ships no such header);
// weak, so that it is null without a sanitizer runtime.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void *))
    __attribute__((weak));

namespace {
// Every allocation the sanitizer's allocator makes, operator new's too, after
// this program's static initialisation.
const int hooks =
    __sanitizer_install_malloc_and_free_hooks == nullptr
        ? 0
        : __sanitizer_install_malloc_and_free_hooks(
              [](const volatile void *, std::size_t) { count(); }, [](const volatile void *) {});
}  // namespace
#endif

#if defined(_WIN32)

extern "C" {
void *__real_malloc(std::size_t);
void *__real_calloc(std::size_t, std::size_t);
void *__real_realloc(void *, std::size_t);
void *__wrap_malloc(std::size_t size) {
  count();
  return __real_malloc(size);
}
void *__wrap_calloc(std::size_t n, std::size_t size) {
  count();
  return __real_calloc(n, size);
}
void *__wrap_realloc(void *p, std::size_t size) {
  count();
  return __real_realloc(p, size);
}
}

#elif !defined(LOOSETYPE_SANITIZER_ALLOCATOR)

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);
}

// Every allocation in the process comes through here, operator new's too
// (but LeakSanitizer's, counted by the hooks). Freeing goes to the same
// allocator, whoever else would intercept it.
extern "C" {
void *malloc(std::size_t size) {
  count();
  return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size) {
  count();
  return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size) {
  count();
  return __libc_realloc(p, size);
}
void *memalign(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void **p, std::size_t alignment, std::size_t size) {
  count();
  *p = __libc_memalign(alignment, size);
  return *p == nullptr ? 12 /* ENOMEM */ : 0;
}
void *aligned_alloc(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}
void free(void *p) { __libc_free(p); }
}

#endif

namespace {

using namespace loosetype::test;

// The count sees allocations at all: one by malloc, one by operator new,
// called through pointers that the compiler cannot see through.
TEST(Allocation, TheCountSeesAllocations) {
#ifdef LOOSETYPE_SANITIZER_ALLOCATOR
  ASSERT_GT(hooks, 0) << "the sanitizer took no malloc hook";
#endif
  void *(*volatile allocate)(std::size_t) = std::malloc;
  void *(*volatile make)(std::size_t) = ::operator new;
  counting = true;
  void *a = allocate(24);
  void *b = make(24);
  counting = false;
  std::free(a);
  ::operator delete(b);
  EXPECT_EQ(allocations, 2);
  allocations = 0;
}

class RowFunction : public testing::TestWithParam<Function> {};

TEST_P(RowFunction, AllocatesNothing) {
  const Function &f = GetParam();
  // Arguments that take every path of every function.
  std::vector<Arg> arguments;
  for (const char *text : {"2023-12-25", "2023/12-25",  " 12/25/23 ",
                           "20231225",   "231225",      "2023-02-29",
                           "1752-12-31", "2023-1e1-01", "99999999999-1-1",
                           "-12-25",     "2023-12",     "1e5",
                           "+.5",        "-1.5e3",      "1e999",
                           "inf",        "nan(123)",    "0x1A",
                           "1,5",        "abc",         "",
                           "   ",        "0",           "00",
                           "-5",         "abcd",        "20231"})
    arguments.push_back(Text(text));
  arguments.push_back(Text(std::string(100, '9')));
  arguments.push_back(Text(std::string(40, ' ') + "2023-12-25" + std::string(40, ' ')));
  arguments.push_back(
      Text(std::string("12\0"
                       "34",
                       5)));
  for (long long n : {20231225LL, 231225LL, 0LL, 1LL, -5LL, 12345LL, 9223372036854775807LL})
    arguments.push_back(Int(n));
  for (Arg other : {Real(1.5), Decimal("12.5"), Typed(host::ROW_RESULT), Typed(99), Null()})
    arguments.push_back(other);

  // The records are built before counting starts; the calls alone are
  // counted. Each argument in every place, and in each place beside others.
  std::vector<Call> calls;
  for (const Arg &a : arguments) {
    calls.emplace_back(std::vector<Arg>(f.arity, a));
    for (unsigned place = 0; place < f.arity && f.arity > 1; ++place)
      for (const Arg &b : {Int(12), Text(" 1")}) {
        std::vector<Arg> list(f.arity, b);
        list[place] = a;
        calls.emplace_back(list);
      }
  }
  const EntryPoints &e = entryPointsOf(f);
  host::UDF_INIT init{};
  char is_null, error;
  unsigned long length;
  std::string result(f.max_length + 1, '#');
  long long sum = 0;

  allocations = 0;
  counting = true;
  for (Call &call : calls) {
    if (e.integer != nullptr) sum += e.integer(&init, call.args(), &is_null, &error) != 0;
    if (e.real != nullptr) sum += e.real(&init, call.args(), &is_null, &error) != 0;
    if (e.string != nullptr)
      sum += e.string(&init, call.args(), &result[0], &length, &is_null, &error) != nullptr;
  }
  counting = false;

  EXPECT_EQ(allocations, 0);
  EXPECT_GT(sum, 0);  // the calls were made
}

INSTANTIATE_TEST_SUITE_P(Functions, RowFunction, testing::ValuesIn(FUNCTIONS), FunctionName());

}  // namespace
