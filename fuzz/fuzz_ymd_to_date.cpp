// SPDX-License-Identifier: Apache-2.0
// ymdToDate answers NULL with a zero length, or a terminated text of at most
// ten characters whose length it reports; it never writes through error.
#include "fuzz/host_input.h"

using loosetype::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  loosetype::fuzz::Reader in(data, size);
  loosetype::test::Call call(loosetype::fuzz::decodeArgs(in));
  host::UDF_INIT initid{};
  if (!loosetype::fuzz::initialise(ymdToDate_init, &initid, call,
                                   "Wrong number of arguments to ymdToDate."))
    return 0;
  require(initid.maybe_null == 1 && initid.max_length == 10);
  std::unique_ptr<char[]> result(new char[11]);
  std::unique_ptr<char[]> flags(new char[2]{'u', 'u'});
  unsigned long length = 99;
  char *answer = ymdToDate(&initid, call.args(), result.get(), &length, &flags[0], &flags[1]);
  require(answer == result.get() && flags[1] == 'u');
  if (flags[0] == 1) {
    require(length == 0);
  } else {
    require(flags[0] == 0 && length <= 10 && std::strlen(answer) == length);
  }
  ymdToDate_deinit(&initid);
  return 0;
}
