// SPDX-License-Identifier: Apache-2.0
// What every initialiser does: checks the argument count and declares the
// answer.
#pragma once

#include "common/host.h"

namespace loosetype {

// What an initialiser may write into the server's message buffer, terminator
// included.
constexpr unsigned long MESSAGE_SIZE = 40;

// The initialisers' one rule: a call with `arity` arguments proceeds (0) with
// its answer declared; any other count fails (1) with `refusal`, at most
// MESSAGE_SIZE bytes with its terminator, in `message`. Types are not looked at.
template <unsigned long N>
bool declareAnswer(host::UDF_INIT *initid, const host::UDF_ARGS *args, unsigned arity,
                   char maybe_null, unsigned long max_length, const char (&refusal)[N],
                   char *message) {
  static_assert(N <= MESSAGE_SIZE, "the refusal must fit the server's message buffer");
  if (args->arg_count != arity) {
    for (unsigned long i = 0; i < N; ++i) message[i] = refusal[i];
    return true;
  }
  initid->maybe_null = maybe_null;
  initid->max_length = max_length;
  return false;
}

}  // namespace loosetype
