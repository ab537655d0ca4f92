# The Debian package (`cpack -G DEB` in the build folder): both programs, their manual
# pages and the change log under /usr, stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallowcrest)
set(CPACK_PACKAGE_VENDOR TALLOWCREST)
set(CPACK_PACKAGE_CONTACT "TALLOWCREST developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TALLOWCREST file viewer and directory tree builder")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "tcrestvw shows the first 30,001 bytes of a file as text lines or hex lines in a\nfull-screen 80x25 text window; tcresttr writes the sorted list of the\ndirectories of a drive into TCREST.TRE at the drive's root.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
