// SPDX-License-Identifier: Apache-2.0
// The records of common/host.h must be the server's, byte for byte: checked
// at compile time against the server's own header, by each target's compiler.
#include <cstddef>
#include <utility>

#include <mysql.h>

#include "common/host.h"

#define SAME_FIELD(record, field)                                             \
  static_assert(offsetof(::record, field) == offsetof(host::record, field) && \
                    sizeof(::record::field) == sizeof(host::record::field),   \
                #record "." #field " differs from the server's")

// What a field points at, too: a pointer's own size hides the width of the
// lengths, unsigned long, which is 32 bits on 64-bit Windows.
#define SAME_ELEMENTS(record, field)                                                              \
  static_assert(                                                                                  \
      sizeof(*std::declval<::record &>().field) == sizeof(*std::declval<host::record &>().field), \
      #record "." #field "'s elements differ from the server's")

static_assert(sizeof(::UDF_ARGS) == sizeof(host::UDF_ARGS), "UDF_ARGS size");
SAME_FIELD(UDF_ARGS, arg_count);
SAME_FIELD(UDF_ARGS, arg_type);
SAME_FIELD(UDF_ARGS, args);
SAME_FIELD(UDF_ARGS, lengths);
SAME_FIELD(UDF_ARGS, maybe_null);
SAME_FIELD(UDF_ARGS, attributes);
SAME_FIELD(UDF_ARGS, attribute_lengths);
SAME_FIELD(UDF_ARGS, extension);
SAME_ELEMENTS(UDF_ARGS, arg_type);
SAME_ELEMENTS(UDF_ARGS, args);
SAME_ELEMENTS(UDF_ARGS, lengths);
SAME_ELEMENTS(UDF_ARGS, maybe_null);
SAME_ELEMENTS(UDF_ARGS, attributes);
SAME_ELEMENTS(UDF_ARGS, attribute_lengths);

static_assert(sizeof(::UDF_INIT) == sizeof(host::UDF_INIT), "UDF_INIT size");
SAME_FIELD(UDF_INIT, maybe_null);
SAME_FIELD(UDF_INIT, decimals);
SAME_FIELD(UDF_INIT, max_length);
SAME_FIELD(UDF_INIT, ptr);
SAME_FIELD(UDF_INIT, const_item);
SAME_FIELD(UDF_INIT, extension);

static_assert(sizeof(::Item_result) == sizeof(host::Item_result), "Item_result size");
static_assert(static_cast<int>(::STRING_RESULT) == static_cast<int>(host::STRING_RESULT),
              "STRING_RESULT");
static_assert(static_cast<int>(::REAL_RESULT) == static_cast<int>(host::REAL_RESULT),
              "REAL_RESULT");
static_assert(static_cast<int>(::INT_RESULT) == static_cast<int>(host::INT_RESULT), "INT_RESULT");
static_assert(static_cast<int>(::ROW_RESULT) == static_cast<int>(host::ROW_RESULT), "ROW_RESULT");
static_assert(static_cast<int>(::DECIMAL_RESULT) == static_cast<int>(host::DECIMAL_RESULT),
              "DECIMAL_RESULT");

int main() { return 0; }
