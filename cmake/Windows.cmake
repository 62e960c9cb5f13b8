# SPDX-License-Identifier: Apache-2.0
# The zip for Windows servers, which `cpack -G ZIP` builds from the Windows
# build: loosetype.dll, the SQL scripts that register and remove the
# functions, the README (and the docs it links to) and the licence, in one
# folder. The scripts are the project's own with the library's file name
# changed, written anew whenever one of them changes.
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
install(FILES README.md LICENSE DESTINATION .)
file(GLOB _docs ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${_docs} DESTINATION docs)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME loosetype)
set(CPACK_PACKAGE_FILE_NAME loosetype-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
