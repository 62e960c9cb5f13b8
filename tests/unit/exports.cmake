# SPDX-License-Identifier: Apache-2.0
# Fails unless the library exports exactly the symbols cmake/Functions.cmake
# names: each function's entry points and the helpers.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Functions.cmake)
execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" symbols "${symbols}")
list(SORT symbols)
set(expected ${LOOSETYPE_EXPORTED_SYMBOLS})
list(SORT expected)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exported: ${symbols}\nexpected: ${expected}")
endif()
message(STATUS "exports the ${LOOSETYPE_EXPORT_COUNT} symbols and nothing else")
