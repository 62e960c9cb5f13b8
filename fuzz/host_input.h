// SPDX-License-Identifier: Apache-2.0
// Turns a fuzzer's bytes into one call as the server would make it, and checks
// what every function promises. Each argument ends at an unreadable page with
// no terminator (the unit tests' Call), the message buffer is exactly 40 bytes
// and the result buffer exactly 11, so that any access past them is caught.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/entry_points.h"
#include "common/host.h"
#include "common/initialiser.h"
#include "tests/support/host_call.h"

namespace loosetype::fuzz {

// A broken promise: stop with a finding.
inline void require(bool promise) {
  if (!promise) std::abort();
}

// Reads the fuzzer's bytes in order; past the end it reads zeros.
class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  size_t take(size_t n, const uint8_t **bytes) {
    *bytes = data_ + at_;
    const size_t got = n < size_ - at_ ? n : size_ - at_;
    at_ += got;
    return got;
  }

 private:
  const uint8_t *data_;
  size_t size_, at_ = 0;
};

// The arguments of one call, decoded from the bytes:
//   count byte, then per argument: type byte, length byte(s), the bytes.
// The type byte picks every code the server has and some it has not.
inline std::vector<test::Arg> decodeArgs(Reader &in) {
  static const int codes[] = {host::STRING_RESULT,
                              host::REAL_RESULT,
                              host::INT_RESULT,
                              host::ROW_RESULT,
                              host::DECIMAL_RESULT,
                              5,
                              -1,
                              0x7fffffff};
  std::vector<test::Arg> args(in.byte() % 5);
  for (test::Arg &arg : args) {
    const uint8_t kind = in.byte();
    arg.type = static_cast<host::Item_result>(codes[kind % 8]);
    arg.null = (kind & 0xC0) == 0xC0;
    size_t length = in.byte();
    if (length == 255) length += in.byte() * 16;  // windows are read well past
    const bool number = arg.type == host::INT_RESULT || arg.type == host::REAL_RESULT;
    const uint8_t *bytes;
    const size_t got = in.take(number ? 8 : length, &bytes);
    arg.bytes.assign(reinterpret_cast<const char *>(bytes), got);
    if (number) arg.bytes.resize(8, '\0');
  }
  return args;
}

// Runs an initialiser as the server does; answers whether it accepted. A
// refusal must leave exactly the expected message in the 40-byte buffer.
template <typename Init>
bool initialise(Init init, host::UDF_INIT *initid, test::Call &call, const char *refusal) {
  std::unique_ptr<char[]> message(new char[MESSAGE_SIZE]);
  std::memset(message.get(), '#', MESSAGE_SIZE);  // no zero byte but the refusal's own
  if (!init(initid, call.args(), message.get())) return true;
  const std::size_t n = std::strlen(refusal) + 1;
  require(n <= MESSAGE_SIZE && std::memcmp(message.get(), refusal, n) == 0);
  for (std::size_t i = n; i < MESSAGE_SIZE; ++i) require(message[i] == '#');
  return false;
}

// An INTEGER function: initialiser, row function, finaliser; checks the answer
// is 0 or 1 and nothing is written through is_null or error.
template <typename Init, typename Row, typename Deinit>
void fuzzInteger(const uint8_t *data, size_t size, Init init, Row row, Deinit deinit,
                 const char *refusal) {
  Reader in(data, size);
  test::Call call(decodeArgs(in));
  host::UDF_INIT initid{};
  if (!initialise(init, &initid, call, refusal)) return;
  require(initid.maybe_null == 0 && initid.max_length == 1);
  std::unique_ptr<char[]> flags(new char[2]{'u', 'u'});
  const long long answer = row(&initid, call.args(), &flags[0], &flags[1]);
  require(answer == 0 || answer == 1);
  require(flags[0] == 'u' && flags[1] == 'u');
  deinit(&initid);
}

}  // namespace loosetype::fuzz
