# Where `cmake --install` puts the library: the server's plugin directory.
# Asked of a running server when one answers, else Debian's. The client's
# `mariadb_config --plugindir` names the client's plugins and is not it.
set(_default_plugin_dir /usr/lib/mysql/plugin)
find_program(LOOSETYPE_SQL_CLIENT NAMES mariadb mysql)
if(LOOSETYPE_SQL_CLIENT AND NOT DEFINED CACHE{LOOSETYPE_PLUGIN_DIR})
  execute_process(
    COMMAND ${LOOSETYPE_SQL_CLIENT} --batch --skip-column-names
            --connect-timeout=2 -e "SELECT @@plugin_dir"
    OUTPUT_VARIABLE _asked OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _rc ERROR_QUIET TIMEOUT 5)
  if(_rc EQUAL 0 AND _asked MATCHES "^/")
    string(REGEX REPLACE "/$" "" _default_plugin_dir "${_asked}")
  endif()
endif()
set(LOOSETYPE_PLUGIN_DIR "${_default_plugin_dir}" CACHE PATH
    "The server's plugin directory, where cmake --install puts loosetype.so")
