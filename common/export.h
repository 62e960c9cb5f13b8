// SPDX-License-Identifier: Apache-2.0
// Marks the eleven functions the library exports; everything else is hidden.
#pragma once

#define LOOSETYPE_EXPORT __attribute__((visibility("default")))
