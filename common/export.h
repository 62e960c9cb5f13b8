// SPDX-License-Identifier: Apache-2.0
// Marks what the library exports (cmake/Functions.cmake); everything else is hidden.
// A DLL exports what is marked for export and nothing else.
#pragma once

#ifdef _WIN32
#define LOOSETYPE_EXPORT __declspec(dllexport)
#else
#define LOOSETYPE_EXPORT __attribute__((visibility("default")))
#endif
