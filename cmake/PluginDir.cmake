# SPDX-License-Identifier: Apache-2.0
# Where `cmake --install` puts the library: LOOSETYPE_PLUGIN_DIR when it is
# set; else the server's plugin directory, asked when the install runs
# (cmake/InstallPlugin.cmake), so that a build folder configured long ago
# still finds today's server; else, and under DESTDIR, Debian's. The client's
# `mariadb_config --plugindir` names the client's plugins and is not it.
set(LOOSETYPE_PLUGIN_DIR "" CACHE PATH
    "The server's plugin directory; empty: asked of the server at install time")
set(LOOSETYPE_DEFAULT_PLUGIN_DIR /usr/lib/mysql/plugin)
find_program(LOOSETYPE_SQL_CLIENT NAMES mariadb mysql)
install(CODE "
  set(LOOSETYPE_LIBRARY \"$<TARGET_FILE:loosetype>\")
  set(LOOSETYPE_PLUGIN_DIR \"${LOOSETYPE_PLUGIN_DIR}\")
  set(LOOSETYPE_DEFAULT_PLUGIN_DIR \"${LOOSETYPE_DEFAULT_PLUGIN_DIR}\")
  set(LOOSETYPE_SQL_CLIENT \"${LOOSETYPE_SQL_CLIENT}\")
  set(LOOSETYPE_STRIP \"${CMAKE_STRIP}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/InstallPlugin.cmake\")")
