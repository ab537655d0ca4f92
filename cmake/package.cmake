# SPDX-License-Identifier: MIT
# The Debian package (`cpack -G DEB` in the build folder): both programs, their manual
# pages, the change logs and the copyright file under /usr, stripped, with lintian's
# overrides for the deliberate static link (packaging/lintian-overrides).
set(TCREST_MAINTAINER "TALLOWCREST developers <tallowcrest@example.org>" CACHE STRING
    "The package's Maintainer field: a name and an address")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallowcrest)
set(CPACK_PACKAGE_VENDOR TALLOWCREST)
set(CPACK_PACKAGE_CONTACT "${TCREST_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen file viewer and directory tree builder")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "TALLOWCREST's tcrestvw shows the first 30,001 bytes of a file as text lines or\nhex lines in a full-screen 80x25 text window; tcresttr writes the sorted list\nof the directories of a drive into TCREST.TRE at the drive's root.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
