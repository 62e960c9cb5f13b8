# SPDX-License-Identifier: Apache-2.0
# The SQL functions the library holds: the one list of them. The export list,
# the library's sources and fuzz targets, the names in the SQL scripts
# (cmake/SqlNames.cmake), the tests' table of the functions
# (loosetype_functions.def in the build, tests/support/functions.h) and the
# package's summary all come from it. docs/development.md says how to add one.
#
# loosetype_function(NAME RETURNS TYPE [MAYBE_NULL] MAX_LENGTH N
#                    SAMPLE SQL_LITERAL... ANSWER TEXT)
# NAME as registered and as its entry points are named, its source
# functions/<snake_name>.cpp, its unit tests tests/unit/<snake_name>_test.cpp
# and its fuzz target fuzz/fuzz_<snake_name>.cpp;
# TYPE as CREATE FUNCTION takes it (INTEGER, REAL or STRING); MAYBE_NULL and
# MAX_LENGTH what its initialiser declares; SAMPLE the SQL literals of one call,
# one for each argument, and ANSWER what the client prints for that call.
set(LOOSETYPE_FUNCTIONS "")
set(LOOSETYPE_FUNCTION_NAMES "")
set(LOOSETYPE_FUNCTION_FILES "")  # each one's <snake_name>
set(LOOSETYPE_FUNCTION_ROWS "")
set(LOOSETYPE_SAMPLE_CALLS "")    # "IsDate('12/25/23'), ...", as a SELECT's values
set(LOOSETYPE_SAMPLE_ANSWERS "")  # "1 1 2023-01-05", the answers space-separated
function(loosetype_function name)
  cmake_parse_arguments(F "MAYBE_NULL" "RETURNS;MAX_LENGTH;ANSWER" "SAMPLE" ${ARGN})
  if(NOT F_RETURNS MATCHES "^(INTEGER|REAL|STRING)$" OR NOT F_MAX_LENGTH OR NOT F_SAMPLE
     OR NOT DEFINED F_ANSWER OR F_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "cmake/Functions.cmake: ${name} needs RETURNS INTEGER, REAL or STRING,"
            " MAX_LENGTH, SAMPLE and ANSWER")
  endif()
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" _snake "${name}")
  string(TOLOWER "${_snake}" _snake)
  list(LENGTH F_SAMPLE _arity)
  list(JOIN F_SAMPLE ", " _sample)
  set(_maybe_null 0)
  if(F_MAYBE_NULL)
    set(_maybe_null 1)
  endif()
  set(_calls "${name}(${_sample})")
  set(_answers "${F_ANSWER}")
  if(LOOSETYPE_SAMPLE_CALLS)
    set(_calls "${LOOSETYPE_SAMPLE_CALLS}, ${_calls}")
    set(_answers "${LOOSETYPE_SAMPLE_ANSWERS} ${_answers}")
  endif()
  set(LOOSETYPE_SAMPLE_CALLS "${_calls}" PARENT_SCOPE)
  set(LOOSETYPE_SAMPLE_ANSWERS "${_answers}" PARENT_SCOPE)
  foreach(_text _sample F_ANSWER)
    string(REPLACE "\\" "\\\\" ${_text} "${${_text}}")
    string(REPLACE "\"" "\\\"" ${_text} "${${_text}}")
  endforeach()
  set(LOOSETYPE_FUNCTIONS ${LOOSETYPE_FUNCTIONS} ${name}:${F_RETURNS} PARENT_SCOPE)
  set(LOOSETYPE_FUNCTION_NAMES ${LOOSETYPE_FUNCTION_NAMES} ${name} PARENT_SCOPE)
  set(LOOSETYPE_FUNCTION_FILES ${LOOSETYPE_FUNCTION_FILES} ${_snake} PARENT_SCOPE)
  set(LOOSETYPE_FUNCTION_ROWS "${LOOSETYPE_FUNCTION_ROWS}LOOSETYPE_FUNCTION(${name}, ${F_RETURNS}, \
${_arity}, ${_maybe_null}, ${F_MAX_LENGTH}, \"${_sample}\", \"${F_ANSWER}\")\n" PARENT_SCOPE)
endfunction()

loosetype_function(IsDate RETURNS INTEGER MAX_LENGTH 1 SAMPLE "'12/25/23'" ANSWER 1)
loosetype_function(IsNumeric RETURNS INTEGER MAX_LENGTH 1 SAMPLE "' -1.5e3 '" ANSWER 1)
loosetype_function(ymdToDate RETURNS STRING MAYBE_NULL MAX_LENGTH 10 SAMPLE 23 1 5
                   ANSWER 2023-01-05)

# The C++ helpers the library exports beside them, by their linker names.
set(LOOSETYPE_EXPORTED_HELPERS
    _Z13fix2DigitYearx    # fix2DigitYear(long long)
    _Z14trimWhiteSpacePc) # trimWhiteSpace(char*)

# Every symbol the library exports: each function's row function,
# initialiser and finaliser, then the helpers.
set(LOOSETYPE_EXPORTED_SYMBOLS "")
foreach(_name ${LOOSETYPE_FUNCTION_NAMES})
  list(APPEND LOOSETYPE_EXPORTED_SYMBOLS ${_name} ${_name}_init ${_name}_deinit)
endforeach()
list(APPEND LOOSETYPE_EXPORTED_SYMBOLS ${LOOSETYPE_EXPORTED_HELPERS})
# The names as a text says them: "A, B and C".
set(_names ${LOOSETYPE_FUNCTION_NAMES})
list(POP_BACK _names _last)
list(JOIN _names ", " LOOSETYPE_FUNCTION_NAMES_TEXT)
string(APPEND LOOSETYPE_FUNCTION_NAMES_TEXT " and ${_last}")
list(LENGTH LOOSETYPE_EXPORTED_SYMBOLS LOOSETYPE_EXPORT_COUNT)
# The names as a C++ program that reaches the server sees them: one text,
# comma-separated, in the order mysql.func's binary collation sorts them
# (tests/support/client.h's ALL_FUNCTIONS, for the tests and the benchmarks).
set(LOOSETYPE_FUNCTION_NAMES_SORTED ${LOOSETYPE_FUNCTION_NAMES})
list(SORT LOOSETYPE_FUNCTION_NAMES_SORTED)
list(JOIN LOOSETYPE_FUNCTION_NAMES_SORTED "," LOOSETYPE_FUNCTION_NAMES_SORTED)
set(LOOSETYPE_FUNCTIONS_DEFINITION "LOOSETYPE_FUNCTIONS=\"${LOOSETYPE_FUNCTION_NAMES_SORTED}\"")
