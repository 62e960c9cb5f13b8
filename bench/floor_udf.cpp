// SPDX-License-Identifier: Apache-2.0
// The benchmarks' floor: loadable functions of the same signatures as the
// library's that answer a constant, so that what they cost is the server's
// own cost of calling a loadable function.
#include <cstring>

#include "common/export.h"
#include "common/host.h"
#include "common/initialiser.h"

using host::UDF_ARGS;
using host::UDF_INIT;

extern "C" {

LOOSETYPE_EXPORT bool floorInteger_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
  return loosetype::declareAnswer(initid, args, 1, 0, 1, "floorInteger takes one argument.",
                                  message);
}
LOOSETYPE_EXPORT long long floorInteger(UDF_INIT *, UDF_ARGS *, char *, char *) { return 1; }
LOOSETYPE_EXPORT void floorInteger_deinit(UDF_INIT *) {}

LOOSETYPE_EXPORT bool floorString_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
  return loosetype::declareAnswer(initid, args, 3, 1, 10, "floorString takes three arguments.",
                                  message);
}
LOOSETYPE_EXPORT char *floorString(UDF_INIT *, UDF_ARGS *, char *result, unsigned long *length,
                                   char *is_null, char *) {
  std::memcpy(result, "2023-01-05", 10);
  *length = 10;
  *is_null = 0;
  return result;
}
LOOSETYPE_EXPORT void floorString_deinit(UDF_INIT *) {}

}  // extern "C"
