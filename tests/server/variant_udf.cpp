// SPDX-License-Identifier: Apache-2.0
// Another build of loosetype.so for the upgrade tests: the same three
// functions, whose answers tell it from the real library (IsDate and
// IsNumeric answer 7, ymdToDate 'variant'), so that a test sees which file the
// server's code comes from.
#include <cstring>

#include "common/export.h"
#include "common/host.h"
#include "common/initialiser.h"

using host::UDF_ARGS;
using host::UDF_INIT;

extern "C" {

LOOSETYPE_EXPORT bool IsDate_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
  return loosetype::declareAnswer(initid, args, 1, 0, 1, "Wrong number of arguments to IsDate.",
                                  message);
}
LOOSETYPE_EXPORT long long IsDate(UDF_INIT *, UDF_ARGS *, char *, char *) { return 7; }
LOOSETYPE_EXPORT void IsDate_deinit(UDF_INIT *) {}

LOOSETYPE_EXPORT bool IsNumeric_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
  return loosetype::declareAnswer(initid, args, 1, 0, 1, "Wrong number of arguments to IsNumeric.",
                                  message);
}
LOOSETYPE_EXPORT long long IsNumeric(UDF_INIT *, UDF_ARGS *, char *, char *) { return 7; }
LOOSETYPE_EXPORT void IsNumeric_deinit(UDF_INIT *) {}

LOOSETYPE_EXPORT bool ymdToDate_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
  return loosetype::declareAnswer(initid, args, 3, 1, 10, "Wrong number of arguments to ymdToDate.",
                                  message);
}
LOOSETYPE_EXPORT char *ymdToDate(UDF_INIT *, UDF_ARGS *, char *result, unsigned long *length,
                                 char *is_null, char *) {
  std::memcpy(result, "variant", 7);
  *length = 7;
  *is_null = 0;
  return result;
}
LOOSETYPE_EXPORT void ymdToDate_deinit(UDF_INIT *) {}

}  // extern "C"
