# SPDX-License-Identifier: Apache-2.0
# The zip for Windows servers, which `cpack -G ZIP` builds from the Windows
# build: loosetype.dll, the SQL scripts that register and remove the
# functions, README-Windows.txt for installing them there, the README (and
# the docs it links to) and the licence, in one folder. The scripts are the
# project's own with the library's file name changed, written anew whenever
# one of them changes.
install(TARGETS loosetype LIBRARY DESTINATION . RUNTIME DESTINATION .)
foreach(script install.sql uninstall.sql mysql/uninstall.sql)
  set(_source ${PROJECT_SOURCE_DIR}/sql/${script})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_source})
  file(READ ${_source} _text)
  string(REPLACE "loosetype.so" "loosetype.dll" _text "${_text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sql/${script} "${_text}")
  get_filename_component(_folder ${script} DIRECTORY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sql/${script} DESTINATION ./${_folder})
endforeach()
# The Windows DBA's own text: the library's name as the zip's install.sql
# registers it, and the functions' names.
file(STRINGS ${CMAKE_CURRENT_BINARY_DIR}/sql/install.sql _sonames REGEX "SONAME '")
list(TRANSFORM _sonames REPLACE ".*SONAME '([^']*)'.*" "\\1")
list(REMOVE_DUPLICATES _sonames)
list(LENGTH _sonames _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "The Windows install.sql names not one library but: ${_sonames}")
endif()
set(LOOSETYPE_WINDOWS_LIBRARY ${_sonames})
configure_file(packaging/README-Windows.txt.in README-Windows.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES README.md LICENSE ${CMAKE_CURRENT_BINARY_DIR}/README-Windows.txt DESTINATION .)
file(GLOB _docs ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${_docs} DESTINATION docs)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME loosetype)
set(CPACK_PACKAGE_FILE_NAME loosetype-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
