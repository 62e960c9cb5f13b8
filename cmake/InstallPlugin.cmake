# SPDX-License-Identifier: Apache-2.0
# Run by `cmake --install` with LOOSETYPE_LIBRARY (the built loosetype.so),
# LOOSETYPE_PLUGIN_DIR (as configured, perhaps empty),
# LOOSETYPE_DEFAULT_PLUGIN_DIR, LOOSETYPE_SQL_CLIENT and LOOSETYPE_STRIP.
# Puts the library into the plugin directory as a new file renamed over the
# old one: a server that has the old library loaded keeps its own pages of it
# (writing into a loaded library changes the server's code under it and
# crashes it), and no server that loads the library meanwhile finds half a
# file. The server loads the new file when it loads the library again.

# The plugin directory of the server that the client reaches with its default
# options, when one answers with a directory that exists here; else "".
function(loosetype_asked_plugin_dir out)
  set(${out} "" PARENT_SCOPE)
  if(NOT LOOSETYPE_SQL_CLIENT)
    return()
  endif()
  execute_process(
    COMMAND "${LOOSETYPE_SQL_CLIENT}" --batch --skip-column-names --connect-timeout=2
            -e "SELECT @@plugin_dir"
    OUTPUT_VARIABLE asked OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE rc ERROR_QUIET TIMEOUT 10)
  if(rc EQUAL 0 AND asked MATCHES "^/[^\n]*$" AND IS_DIRECTORY "${asked}")
    string(REGEX REPLACE "(.)/+$" "\\1" asked "${asked}")
    set(${out} "${asked}" PARENT_SCOPE)
  endif()
endfunction()

if(LOOSETYPE_PLUGIN_DIR)
  set(_dir "${LOOSETYPE_PLUGIN_DIR}")
  message(STATUS "Plugin directory: ${_dir} (LOOSETYPE_PLUGIN_DIR)")
elseif(NOT "$ENV{DESTDIR}" STREQUAL "")
  # A staging tree, for a package or another machine: no server here is asked.
  set(_dir "${LOOSETYPE_DEFAULT_PLUGIN_DIR}")
  message(STATUS "Plugin directory: ${_dir} under DESTDIR")
else()
  loosetype_asked_plugin_dir(_dir)
  if(_dir)
    message(STATUS "Plugin directory: ${_dir} (the server's @@plugin_dir)")
  else()
    set(_dir "${LOOSETYPE_DEFAULT_PLUGIN_DIR}")
    message(STATUS "Plugin directory: ${_dir} (no server answered)")
  endif()
endif()

# A library that a Debian package put in place is the package's: a file
# renamed over it leaves dpkg -V reporting it changed, the package's upgrade
# renames its own over it again, and its removal deletes it. A staging tree
# under DESTDIR is no machine's.
find_program(LOOSETYPE_DPKG_QUERY dpkg-query)
if("$ENV{DESTDIR}" STREQUAL "" AND LOOSETYPE_DPKG_QUERY)
  # dpkg knows a file by the path its package gave, which a symbolic link
  # on the way (/lib to /usr/lib) or a doubled slash hides.
  get_filename_component(_real "${_dir}" REALPATH)
  string(REGEX REPLACE "/+" "/" _given "${_dir}")
  foreach(_path IN ITEMS "${_given}/loosetype.so" "${_real}/loosetype.so")
    execute_process(COMMAND "${LOOSETYPE_DPKG_QUERY}" --search "${_path}"
                    OUTPUT_VARIABLE _owner RESULT_VARIABLE _rc ERROR_QUIET)
    string(REGEX REPLACE "diversion [^\n]*\n" "" _owner "${_owner}")
    if(_rc EQUAL 0 AND _owner MATCHES "^([^:\n]+): ")
      message(FATAL_ERROR "${_path} belongs to the Debian package ${CMAKE_MATCH_1}, and is "
                          "left as it is: upgrade the package instead (apt install "
                          "./loosetype_<version>_<arch>.deb), or install this build into "
                          "another plugin directory with -DLOOSETYPE_PLUGIN_DIR=/path")
    endif()
  endforeach()
endif()

# file(INSTALL) puts DESTDIR before an absolute destination; file(RENAME)
# takes the paths as they are.
set(_staged "$ENV{DESTDIR}${_dir}/.loosetype.so.new")
set(_final "$ENV{DESTDIR}${_dir}/loosetype.so")
file(REMOVE "${_staged}")
file(INSTALL "${LOOSETYPE_LIBRARY}" DESTINATION "${_dir}" RENAME .loosetype.so.new
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(CMAKE_INSTALL_DO_STRIP AND LOOSETYPE_STRIP)  # cmake --install --strip, and CPack
  execute_process(COMMAND "${LOOSETYPE_STRIP}" --strip-unneeded --remove-section=.comment
                          --remove-section=.note "${_staged}" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${LOOSETYPE_STRIP} failed on ${_staged}")
  endif()
endif()
file(RENAME "${_staged}" "${_final}")
message(STATUS "Renamed into place: ${_final}")
list(REMOVE_ITEM CMAKE_INSTALL_MANIFEST_FILES "${_staged}" "${_dir}/.loosetype.so.new")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_final}")
