# SPDX-License-Identifier: Apache-2.0
# packaging/changelog.in: each release's entry under its own version, the
# newest first. The package's changelog is written from it, with an entry of
# its own on top for a package of another version than the project's
# (scripts/package.sh VERSION).
#   cmake -DVERSION=1.0.0 -DCHECK=ON -P cmake/Changelog.cmake   fails unless the
#       newest entry is VERSION's (CMakeLists.txt's) and every entry holds a
#       version of its own, older than the one above it (a test)
#   loosetype_changelog(OUT PACKAGE_VERSION PROJECT_VERSION)     writes the package's
set(_changelog_in ${CMAKE_CURRENT_LIST_DIR}/../packaging/changelog.in)

# The entries' versions, newest first, and the first entry's date line.
function(changelog_versions out)
  file(STRINGS ${_changelog_in} _heads REGEX "^loosetype \\(")
  set(_versions "")
  foreach(_head ${_heads})
    if(NOT _head MATCHES "^loosetype \\(([0-9][A-Za-z0-9.+~-]*)\\) [a-z]+; urgency=[a-z]+$")
      message(FATAL_ERROR "packaging/changelog.in: an entry without a version of its own: ${_head}")
    endif()
    list(APPEND _versions ${CMAKE_MATCH_1})
  endforeach()
  set(${out} ${_versions} PARENT_SCOPE)
endfunction()

function(loosetype_changelog out package_version project_version)
  file(READ ${_changelog_in} _text)
  if(NOT package_version STREQUAL project_version)
    # Dated when it is built (SOURCE_DATE_EPOCH, where set), after the
    # release it is built from, as lintian asks of a newer entry.
    string(TIMESTAMP _date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    set(_maintainer "@LOOSETYPE_PACKAGE_MAINTAINER@")  # as the entries below hold it
    string(PREPEND _text "loosetype (${package_version}) unstable; urgency=medium\n\n"
           "  * Built from loosetype ${project_version} as ${package_version}.\n\n"
           " -- ${_maintainer}  ${_date}\n\n")
  endif()
  file(WRITE ${out}.in "${_text}")
  configure_file(${out}.in ${out} @ONLY)
endfunction()

if(CHECK)
  changelog_versions(_versions)
  list(GET _versions 0 _newest)
  if(NOT _newest STREQUAL VERSION)
    message(FATAL_ERROR "packaging/changelog.in has no entry for ${VERSION}, the version in"
            " CMakeLists.txt, as its newest (it is ${_newest}): write one on top")
  endif()
  set(_above "")
  foreach(_version ${_versions})
    if(_above AND NOT _above VERSION_GREATER _version)
      message(FATAL_ERROR "packaging/changelog.in: ${_version} stands below ${_above}, which is"
              " not newer: each entry keeps the version it was released as")
    endif()
    set(_above ${_version})
  endforeach()
endif()
