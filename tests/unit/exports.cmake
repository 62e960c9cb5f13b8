# SPDX-License-Identifier: Apache-2.0
# Fails unless the library exports exactly the symbols cmake/Functions.cmake
# names: each function's entry points and the helpers. A shared object's
# dynamic symbols, read with NM, or a DLL's export table, read with OBJDUMP,
# where the DLL must also import from Windows (KERNEL32) and its C runtime
# (msvcrt) alone, its own runtime linked in.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Functions.cmake)
if(LIBRARY MATCHES "\\.dll$")
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
  endif()
  # The names: the last word of each numbered line of their table, which
  # ends at a blank line (binutils 2.40 writes `[   0] IsDate`, 2.44
  # `[   0] +base[   1]  0000 IsDate` under a line of column names); and the
  # imported DLLs.
  string(FIND "${table}" "[Ordinal/Name Pointer] Table" _at)
  if(_at LESS 0)
    message(FATAL_ERROR "no table of names in objdump's output for ${LIBRARY}")
  endif()
  string(SUBSTRING "${table}" ${_at} -1 names)
  string(FIND "${names}" "\n\n" _end)
  string(SUBSTRING "${names}" 0 ${_end} names)
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\][^\n]*" names "${names}")
  set(symbols "")
  foreach(_line IN LISTS names)
    string(REGEX MATCH "[^ \t]+$" _name "${_line}")
    list(APPEND symbols ${_name})
  endforeach()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${table}")
  string(REPLACE "DLL Name: " "" imports "${imports}")
  list(TRANSFORM imports TOLOWER)
  list(SORT imports)
  if(NOT imports STREQUAL "kernel32.dll;msvcrt.dll")
    message(FATAL_ERROR "imports from: ${imports}\nexpected: kernel32.dll;msvcrt.dll")
  endif()
else()
  execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  string(REGEX REPLACE "\n$" "" symbols "${symbols}")
  string(REPLACE "\n" ";" symbols "${symbols}")
endif()
list(SORT symbols)
set(expected ${LOOSETYPE_EXPORTED_SYMBOLS})
list(SORT expected)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exported: ${symbols}\nexpected: ${expected}")
endif()
message(STATUS "exports the ${LOOSETYPE_EXPORT_COUNT} symbols and nothing else")
