// Builds the server's records for one call from a list of typed arguments, the
// way the server hands them over: each text in a heap buffer of exactly its
// length with no terminator, each integer behind its own pointer, SQL NULL as
// a null pointer. A read past an argument is then a read past an allocation,
// which the sanitizer builds catch.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/entry_points.h"
#include "common/host.h"

namespace loosetype::test {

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
  explicit Call(std::vector<Arg> list) {
    for (const Arg &a : list) {
      types_.push_back(a.type);
      lengths_.push_back(a.null ? 0 : a.bytes.size());
      // Never zero-sized, so that an empty text still has an address.
      buffers_.emplace_back(new char[a.bytes.size() + (a.bytes.empty() ? 1 : 0)]);
      std::memcpy(buffers_.back().get(), a.bytes.data(), a.bytes.size());
      pointers_.push_back(a.null ? nullptr : buffers_.back().get());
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
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<char *> pointers_;
  host::UDF_ARGS args_{};
};

// The longest answer of ymdToDate, terminator included.
constexpr std::size_t RESULT_SIZE = 11;

}  // namespace loosetype::test
