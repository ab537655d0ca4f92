# SPDX-License-Identifier: MIT
# Runs first in every install (cmake_install.cmake includes it): works out where the files go
# (DESTDIR and the prefix as absolute paths), whether this is the package's staging install
# (under _CPack_Packages, which is never recorded), and which of the install's folders and
# their parents do not exist yet, since this install makes them.
set(TCREST_DESTDIR "$ENV{DESTDIR}")
if(TCREST_DESTDIR)
  get_filename_component(TCREST_DESTDIR "${TCREST_DESTDIR}" ABSOLUTE)
endif()
get_filename_component(TCREST_PREFIX "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(TCREST_PREFIX STREQUAL "/")
  set(TCREST_PREFIX "")
endif()

set(TCREST_STAGING FALSE)
if("${TCREST_DESTDIR}${TCREST_PREFIX}/" MATCHES "/_CPack_Packages/")
  set(TCREST_STAGING TRUE)
endif()

set(TCREST_MADE_FOLDERS)
if(NOT TCREST_STAGING)
  foreach(folder ${TCREST_INSTALL_FOLDERS})
    set(path "${TCREST_DESTDIR}${TCREST_PREFIX}/${folder}")
    while(NOT EXISTS "${path}")
      list(APPEND TCREST_MADE_FOLDERS "${path}")
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
endif()
