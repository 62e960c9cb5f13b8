// SPDX-License-Identifier: Apache-2.0
// The entry points the server calls, by the names the functions are
// registered under (cmake/Functions.cmake). Each SQL function's source defines its three.
#pragma once

#include "common/export.h"
#include "common/host.h"

extern "C" {

LOOSETYPE_EXPORT bool IsDate_init(host::UDF_INIT *initid, host::UDF_ARGS *args, char *message);
LOOSETYPE_EXPORT long long IsDate(host::UDF_INIT *initid, host::UDF_ARGS *args, char *is_null,
                                  char *error);
LOOSETYPE_EXPORT void IsDate_deinit(host::UDF_INIT *initid);

LOOSETYPE_EXPORT bool IsNumeric_init(host::UDF_INIT *initid, host::UDF_ARGS *args, char *message);
LOOSETYPE_EXPORT long long IsNumeric(host::UDF_INIT *initid, host::UDF_ARGS *args, char *is_null,
                                     char *error);
LOOSETYPE_EXPORT void IsNumeric_deinit(host::UDF_INIT *initid);

LOOSETYPE_EXPORT bool ymdToDate_init(host::UDF_INIT *initid, host::UDF_ARGS *args, char *message);
LOOSETYPE_EXPORT char *ymdToDate(host::UDF_INIT *initid, host::UDF_ARGS *args, char *result,
                                 unsigned long *length, char *is_null, char *error);
LOOSETYPE_EXPORT void ymdToDate_deinit(host::UDF_INIT *initid);

}  // extern "C"
