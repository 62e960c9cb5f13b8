// SPDX-License-Identifier: Apache-2.0
// Marks what the library exports (cmake/Functions.cmake); everything else is hidden.
#pragma once

#define LOOSETYPE_EXPORT __attribute__((visibility("default")))
