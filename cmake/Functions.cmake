# SPDX-License-Identifier: Apache-2.0
# The SQL functions the library holds, each NAME:RETURNS as CREATE FUNCTION
# takes it: the one list of them. The export list, the names in the SQL
# scripts (cmake/SqlNames.cmake), the tests' names and counts and the
# package's summary all come from it. Adding a function is its source, its
# tests and an entry here, then `cmake -P cmake/SqlNames.cmake` to write the
# scripts' names.
set(LOOSETYPE_FUNCTIONS IsDate:INTEGER IsNumeric:INTEGER ymdToDate:STRING)
# The C++ helpers the library exports beside them, by their linker names.
set(LOOSETYPE_EXPORTED_HELPERS
    _Z13fix2DigitYearx    # fix2DigitYear(long long)
    _Z14trimWhiteSpacePc) # trimWhiteSpace(char*)

# The names alone, and every symbol the library exports: each function's
# row function, initialiser and finaliser, then the helpers.
set(LOOSETYPE_FUNCTION_NAMES "")
set(LOOSETYPE_EXPORTED_SYMBOLS "")
foreach(_entry ${LOOSETYPE_FUNCTIONS})
  string(REGEX REPLACE ":.*" "" _name "${_entry}")
  list(APPEND LOOSETYPE_FUNCTION_NAMES ${_name})
  list(APPEND LOOSETYPE_EXPORTED_SYMBOLS ${_name} ${_name}_init ${_name}_deinit)
endforeach()
list(APPEND LOOSETYPE_EXPORTED_SYMBOLS ${LOOSETYPE_EXPORTED_HELPERS})
list(LENGTH LOOSETYPE_EXPORTED_SYMBOLS LOOSETYPE_EXPORT_COUNT)
# The names as a C++ program that reaches the server sees them: one text,
# comma-separated, in the order mysql.func's binary collation sorts them
# (tests/support/client.h's ALL_FUNCTIONS, for the tests and the benchmarks).
set(LOOSETYPE_FUNCTIONS_DEFINITION ${LOOSETYPE_FUNCTION_NAMES})
list(SORT LOOSETYPE_FUNCTIONS_DEFINITION)
list(JOIN LOOSETYPE_FUNCTIONS_DEFINITION "," LOOSETYPE_FUNCTIONS_DEFINITION)
set(LOOSETYPE_FUNCTIONS_DEFINITION "LOOSETYPE_FUNCTIONS=\"${LOOSETYPE_FUNCTIONS_DEFINITION}\"")
