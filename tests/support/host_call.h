// SPDX-License-Identifier: Apache-2.0
// Builds the server's records for one call from a list of typed arguments, the
// way the server hands them over: each text with no terminator, each integer
// behind its own pointer, SQL NULL as a null pointer. Every argument's bytes
// end where a readable page ends, and the page after cannot be read, so that
// a read past an argument faults in every build and every run.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/entry_points.h"
#include "common/host.h"

#if defined(__SANITIZE_ADDRESS__)
#define LOOSETYPE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOOSETYPE_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef LOOSETYPE_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace loosetype::test {

// The system's pages: their size; `size` bytes of readable pages, the last of
// them then made unreadable; and giving them back.
#ifdef _WIN32
inline std::size_t pageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}
inline char *mapGuarded(std::size_t size, std::size_t page) {
  void *base = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  DWORD before;
  if (base == nullptr ||
      !VirtualProtect(static_cast<char *>(base) + size - page, page, PAGE_NOACCESS, &before))
    std::abort();
  return static_cast<char *>(base);
}
inline void unmap(char *base, std::size_t) { VirtualFree(base, 0, MEM_RELEASE); }
#else
inline std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
inline char *mapGuarded(std::size_t size, std::size_t page) {
  void *base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED || mprotect(static_cast<char *>(base) + size - page, page, PROT_NONE) != 0)
    std::abort();
  return static_cast<char *>(base);
}
inline void unmap(char *base, std::size_t size) { munmap(base, size); }
#endif

// Pages that end at a page that cannot be read. Mapping them takes system
// calls; each thread keeps the ones it is done with for its next arguments,
// so that the millions of calls of the differential tests make few.
class GuardedPages {
 public:
  struct Region {
    char *base;
    std::size_t readable;  // bytes before the unreadable page
  };

  // Answers readable bytes, at least `n`, that end at an unreadable page.
  static Region take(std::size_t n) {
    std::vector<Region> &spare = mine().spare_;
    for (std::size_t i = spare.size(); i-- > 0;) {
      if (spare[i].readable < n) continue;
      const Region region = spare[i];
      spare.erase(spare.begin() + static_cast<std::ptrdiff_t>(i));
      return region;
    }
    const std::size_t page = pageSize();
    const std::size_t readable = (n + page - 1) / page * page + (n == 0 ? page : 0);
    return {mapGuarded(readable + page, page), readable};
  }

  static void give(Region region) { mine().spare_.push_back(region); }

  GuardedPages() = default;
  GuardedPages(const GuardedPages &) = delete;
  GuardedPages &operator=(const GuardedPages &) = delete;
  ~GuardedPages() {
    const std::size_t page = pageSize();
    for (const Region &region : spare_) unmap(region.base, region.readable + page);
  }

 private:
  static GuardedPages &mine() {
    thread_local GuardedPages pages;
    return pages;
  }
  std::vector<Region> spare_;
};

// A copy of some bytes that ends where its readable pages end: a read past
// the last byte faults. Under AddressSanitizer the bytes before the first are
// poisoned too, as a heap buffer's would be.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::string &bytes)
      : region_(GuardedPages::take(bytes.size())),
        data_(region_.base + region_.readable - bytes.size()) {
    std::memcpy(data_, bytes.data(), bytes.size());
#ifdef LOOSETYPE_ADDRESS_SANITIZER
    __asan_poison_memory_region(region_.base, static_cast<std::size_t>(data_ - region_.base));
#endif
  }
  GuardedBytes(GuardedBytes &&other) noexcept : region_(other.region_), data_(other.data_) {
    other.data_ = nullptr;
  }
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;
  GuardedBytes &operator=(GuardedBytes &&) = delete;
  ~GuardedBytes() {
    if (data_ == nullptr) return;
#ifdef LOOSETYPE_ADDRESS_SANITIZER
    __asan_unpoison_memory_region(region_.base, region_.readable);
#endif
    GuardedPages::give(region_);
  }
  char *data() const { return data_; }

 private:
  GuardedPages::Region region_;
  char *data_;
};

// One argument as the server would pass it.
struct Arg {
  host::Item_result type;
  std::string bytes;  // the text, or the value's own bytes
  bool null = false;
};

inline Arg Text(std::string text) { return {host::STRING_RESULT, std::move(text)}; }
inline Arg Int(long long value) {
  return {host::INT_RESULT, std::string(reinterpret_cast<const char *>(&value), sizeof value)};
}
inline Arg Real(double value) {
  return {host::REAL_RESULT, std::string(reinterpret_cast<const char *>(&value), sizeof value)};
}
// Exact decimals come as text under their own type code.
inline Arg Decimal(std::string text) { return {host::DECIMAL_RESULT, std::move(text)}; }
// Any type code, with some bytes behind it.
inline Arg Typed(int code, std::string bytes = "1") {
  return {static_cast<host::Item_result>(code), std::move(bytes)};
}
inline Arg Null(host::Item_result type = host::STRING_RESULT) { return {type, "", true}; }

// The records of one call, owning every buffer they point at.
class Call {
 public:
  explicit Call(const std::vector<Arg> &list) {
    buffers_.reserve(list.size());
    for (const Arg &a : list) {
      types_.push_back(a.type);
      lengths_.push_back(a.null ? 0 : static_cast<unsigned long>(a.bytes.size()));
      buffers_.emplace_back(a.bytes);
      pointers_.push_back(a.null ? nullptr : buffers_.back().data());
    }
    args_.arg_count = static_cast<unsigned>(list.size());
    args_.arg_type = types_.data();
    args_.args = pointers_.data();
    args_.lengths = lengths_.data();
  }
  host::UDF_ARGS *args() { return &args_; }

 private:
  std::vector<host::Item_result> types_;
  std::vector<unsigned long> lengths_;
  std::vector<GuardedBytes> buffers_;
  std::vector<char *> pointers_;
  host::UDF_ARGS args_{};
};

// The longest answer of ymdToDate, terminator included.
constexpr std::size_t RESULT_SIZE = 11;

// What the row functions must leave alone.
constexpr char UNTOUCHED = 'u';

// One call of an INTEGER row function on one argument: its answer, and the
// flags it was handed as UNTOUCHED.
struct IntegerCall {
  long long answer;
  char is_null, error;
};

template <typename RowFunction>
IntegerCall integerCall(RowFunction row, const Arg &arg) {
  Call call({arg});
  host::UDF_INIT init{};
  IntegerCall made{0, UNTOUCHED, UNTOUCHED};
  made.answer = row(&init, call.args(), &made.is_null, &made.error);
  return made;
}

// One call of ymdToDate on three arguments, with a result buffer of exactly
// its promise, RESULT_SIZE bytes, that ends at an unreadable page: what it
// answered, and the length and flags it was handed as 99 and UNTOUCHED.
struct StringCall {
  GuardedBytes result;
  char *answer;
  unsigned long length;
  char is_null, error;

  // The text, or nothing for SQL NULL.
  std::optional<std::string> text() const {
    if (is_null == 1) return std::nullopt;
    return std::string(answer, length);
  }
};

inline StringCall ymdToDateCall(const Arg &year, const Arg &month, const Arg &day) {
  Call call({year, month, day});
  host::UDF_INIT init{};
  // No zero byte in it before the call, so that an answer left unterminated
  // runs into the unreadable page.
  StringCall made{GuardedBytes(std::string(RESULT_SIZE, '#')), nullptr, 99, UNTOUCHED, UNTOUCHED};
  made.answer =
      ymdToDate(&init, call.args(), made.result.data(), &made.length, &made.is_null, &made.error);
  return made;
}

}  // namespace loosetype::test
