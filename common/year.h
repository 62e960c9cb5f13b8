// SPDX-License-Identifier: Apache-2.0
// Year widening: how a short year names a full one.
#pragma once

namespace loosetype {

// Widens a short year: above 999 unchanged, 41 to 999 into the 1900s and on,
// 40 or less (negative years too) forward by 2000. Inline, so that the
// functions' own calls, once a row, cost no call.
constexpr long long widenedYear(long long year) {
  return year > 999 ? year : year > 40 ? year + 1900 : year + 2000;
}

}  // namespace loosetype
