# SPDX-License-Identifier: Apache-2.0
# The Debian package that scripts/package.sh builds with CPack: loosetype.so
# in the server's plugin directory (LOOSETYPE_PLUGIN_DIR, Debian's by
# default), the SQL scripts in share/loosetype, the README (and the docs it
# links to), copyright and changelog in share/doc/loosetype. Depends comes
# from dpkg-shlibdeps, from what the library links. The package runs nothing
# when it is installed: registering the functions needs a running server and
# its privileges; its removal only says what then fails.
set(LOOSETYPE_PACKAGE_VERSION "${PROJECT_VERSION}" CACHE STRING "The Debian package's version")
set(LOOSETYPE_PACKAGE_MAINTAINER "loosetype maintainers <maintainers@users.noreply.c-seed-abaebb5e.example>"
    CACHE STRING "The Debian package's Maintainer field")

install(FILES sql/install.sql sql/uninstall.sql DESTINATION share/loosetype)
install(FILES sql/mysql/uninstall.sql DESTINATION share/loosetype/mysql)

# Debian's policy for a native package's documentation: the changelog
# compressed with gzip -9n (no name or time stamp in it).
include(cmake/Changelog.cmake)
loosetype_changelog(${CMAKE_CURRENT_BINARY_DIR}/changelog "${LOOSETYPE_PACKAGE_VERSION}"
                    "${PROJECT_VERSION}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/changelog.in)
add_custom_command(OUTPUT changelog.gz
                   COMMAND gzip -9nc changelog > changelog.gz
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(loosetype_changelog ALL DEPENDS changelog.gz)
install(FILES README.md packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION share/doc/loosetype)
# The README links to these, by their paths beside it.
file(GLOB _docs ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${_docs} DESTINATION share/doc/loosetype/docs)

# Its removal says what then fails where the functions are registered
# (packaging/prerm.in); it runs nothing on installing or upgrading.
if(LOOSETYPE_PLUGIN_DIR)
  set(LOOSETYPE_PACKAGE_LIBRARY "${LOOSETYPE_PLUGIN_DIR}/loosetype.so")
else()
  set(LOOSETYPE_PACKAGE_LIBRARY "${LOOSETYPE_DEFAULT_PLUGIN_DIR}/loosetype.so")
endif()
configure_file(packaging/prerm.in ${CMAKE_CURRENT_BINARY_DIR}/control/prerm @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/control/prerm)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME loosetype)
set(CPACK_PACKAGE_VERSION "${LOOSETYPE_PACKAGE_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "loadable SQL functions ${LOOSETYPE_FUNCTION_NAMES_TEXT}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Scalar SQL functions for MariaDB and MySQL, loaded through the
server's loadable-function (UDF) interface, for cleaning loosely typed data
inside a query: IsDate tells whether a text or integer reads as a calendar
date, IsNumeric whether a value reads as a number, and ymdToDate builds the
text YYYY-MM-DD from three parts.
.
The package installs the library into the server's plugin directory and the
scripts that register and remove the functions into /usr/share/loosetype;
it registers nothing itself.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LOOSETYPE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The install runs under DESTDIR into CPack's staging tree, so that the
# plugin directory's absolute path lands there and no server is asked.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
