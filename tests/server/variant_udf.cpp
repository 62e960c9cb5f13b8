// SPDX-License-Identifier: Apache-2.0
// Another build of loosetype.so for the upgrade tests: the same functions
// (cmake/Functions.cmake), whose answers tell it from the real library (7 for
// a number, 'variant' for a text), so that a test sees which file the
// server's code comes from.
#include <cstring>

#include "common/export.h"
#include "common/host.h"
#include "common/initialiser.h"

using host::UDF_ARGS;
using host::UDF_INIT;

// Each function's row function, by what it returns.
#define LOOSETYPE_VARIANT_INTEGER(NAME) \
  LOOSETYPE_EXPORT long long NAME(UDF_INIT *, UDF_ARGS *, char *, char *) { return 7; }
#define LOOSETYPE_VARIANT_REAL(NAME) \
  LOOSETYPE_EXPORT double NAME(UDF_INIT *, UDF_ARGS *, char *, char *) { return 7; }
#define LOOSETYPE_VARIANT_STRING(NAME)                                                     \
  LOOSETYPE_EXPORT char *NAME(UDF_INIT *, UDF_ARGS *, char *result, unsigned long *length, \
                              char *is_null, char *) {                                     \
    std::memcpy(result, "variant", 7);                                                     \
    *length = 7;                                                                           \
    *is_null = 0;                                                                          \
    return result;                                                                         \
  }

extern "C" {

#define LOOSETYPE_FUNCTION(NAME, RETURNS, ARITY, MAYBE_NULL, MAX_LENGTH, SAMPLE, ANSWER) \
  LOOSETYPE_EXPORT bool NAME##_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {   \
    return loosetype::declareAnswer(initid, args, ARITY, MAYBE_NULL, MAX_LENGTH,         \
                                    "Wrong number of arguments to " #NAME ".", message); \
  }                                                                                      \
  LOOSETYPE_VARIANT_##RETURNS(NAME) LOOSETYPE_EXPORT void NAME##_deinit(UDF_INIT *) {}
#include "loosetype_functions.def"
#undef LOOSETYPE_FUNCTION

}  // extern "C"
