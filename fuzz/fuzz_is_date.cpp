// SPDX-License-Identifier: Apache-2.0
#include "fuzz/host_input.h"

// Runs one IsDate call decoded from the input; fuzzInteger aborts unless it answers 0 or 1, or its
// initialiser refuses with exactly this message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  loosetype::fuzz::fuzzInteger(data, size, IsDate_init, IsDate, IsDate_deinit,
                               "Wrong number of arguments to IsDate.");
  return 0;
}
