# SPDX-License-Identifier: Apache-2.0
# Fails, naming the function and the file, unless every function of
# cmake/Functions.cmake is called in the golden files where each function's
# answers live: tests/mtr/t/answers.test, its refusal of a wrong argument
# count among them, tests/mtr/include/hostile_row.inc and
# tests/mtr/t/argument_classes.test. Their results would pass without a call
# once recorded.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Functions.cmake)
set(_mtr ${CMAKE_CURRENT_LIST_DIR}/../mtr)
file(READ ${_mtr}/t/answers.test _answers)
file(READ ${_mtr}/include/hostile_row.inc _hostile)
file(READ ${_mtr}/t/argument_classes.test _classes)
set(_missing "")
foreach(_name ${LOOSETYPE_FUNCTION_NAMES})
  # A call: the name, not the end of a longer one, then its parenthesis.
  set(_call "(^|[^A-Za-z0-9_$])${_name}\\(")
  if(NOT _answers MATCHES "${_call}")
    string(APPEND _missing "\n  ${_name}: no call in tests/mtr/t/answers.test")
  endif()
  if(NOT _answers MATCHES "--error ER_CANT_INITIALIZE_UDF\nSELECT ${_name}\\(")
    string(APPEND _missing "\n  ${_name}: no refused call (--error ER_CANT_INITIALIZE_UDF)"
           " in tests/mtr/t/answers.test")
  endif()
  if(NOT _hostile MATCHES "${_call}")
    string(APPEND _missing "\n  ${_name}: no call in tests/mtr/include/hostile_row.inc")
  endif()
  if(NOT _classes MATCHES "${_call}")
    string(APPEND _missing "\n  ${_name}: no call in tests/mtr/t/argument_classes.test")
  endif()
endforeach()
if(_missing)
  message(FATAL_ERROR "The golden files do not call every function of cmake/Functions.cmake"
          " (docs/development.md#adding-a-function):${_missing}")
endif()
