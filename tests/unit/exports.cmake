# SPDX-License-Identifier: Apache-2.0
# Fails unless the library exports exactly its eleven functions.
execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" symbols "${symbols}")
list(SORT symbols)
set(expected IsDate IsDate_deinit IsDate_init IsNumeric IsNumeric_deinit
    IsNumeric_init _Z13fix2DigitYearx _Z14trimWhiteSpacePc ymdToDate
    ymdToDate_deinit ymdToDate_init)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exported: ${symbols}\nexpected: ${expected}")
endif()
message(STATUS "exports the eleven functions and nothing else")
