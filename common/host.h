// SPDX-License-Identifier: Apache-2.0
// The server's records for a loadable function, as the server lays them out.
//
// The library builds without the server's headers, so it declares the records
// itself. tests/unit/host_layout_test.cpp checks them against the server's own
// header wherever that is installed. They live in namespace host so that the
// check can see both declarations at once; the entry points take them by
// pointer under C linkage, so the namespace never reaches a symbol name.
#pragma once

namespace host {

// The argument type codes. The fixed underlying type makes any code the server
// may send (a future one, say) a valid value to read and compare.
enum Item_result : int {
  STRING_RESULT = 0,
  REAL_RESULT = 1,
  INT_RESULT = 2,
  ROW_RESULT = 3,
  DECIMAL_RESULT = 4,
};

// One call's arguments. args[i] is null for SQL NULL; otherwise it points at
// lengths[i] text bytes with no terminator promised, or at a long long. The
// lengths are unsigned long as the server declares them: 64 bits on Linux,
// 32 on 64-bit Windows.
struct UDF_ARGS {
  unsigned int arg_count;
  Item_result *arg_type;
  char **args;
  unsigned long *lengths;
  char *maybe_null;
  const char **attributes;
  unsigned long *attribute_lengths;
  void *extension;
};

// One call site. Initialisers write maybe_null and max_length, nothing else.
struct UDF_INIT {
  char maybe_null;
  unsigned int decimals;
  unsigned long max_length;
  char *ptr;
  char const_item;
  void *extension;
};

}  // namespace host
