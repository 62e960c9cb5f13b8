// The server's records for a loadable function, as the server lays them out.
//
// The library builds without the server's headers, so it declares the records
// itself. tests/unit/host_layout_test.cpp checks them against the server's own
// header wherever that is installed. They live in namespace host so that the
// check can see both declarations at once; the entry points take them by
// pointer under C linkage, so the namespace never reaches a symbol name.
#pragma once

// Marks the eleven functions the library exports; everything else is hidden.
#define LOOSETYPE_EXPORT __attribute__((visibility("default")))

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
// lengths[i] text bytes with no terminator promised, or at a long long.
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

// What an initialiser may write into the server's message buffer, terminator
// included.
constexpr unsigned long MESSAGE_SIZE = 40;

// The initialisers' one rule: a call with `arity` arguments proceeds (0) with
// its answer declared; any other count fails (1) with `refusal`, at most
// MESSAGE_SIZE bytes with its terminator, in `message`. Types are not looked at.
template <unsigned long N>
bool declareAnswer(UDF_INIT *initid, const UDF_ARGS *args, unsigned arity, char maybe_null,
                   unsigned long max_length, const char (&refusal)[N], char *message) {
  static_assert(N <= MESSAGE_SIZE, "the refusal must fit the server's message buffer");
  if (args->arg_count != arity) {
    for (unsigned long i = 0; i < N; ++i) message[i] = refusal[i];
    return true;
  }
  initid->maybe_null = maybe_null;
  initid->max_length = max_length;
  return false;
}

}  // namespace host
