# SPDX-License-Identifier: MIT
# What an install puts where (under CMAKE_INSTALL_PREFIX): the programs in bin/ (their
# install() lines are beside their targets), the manual pages in share/man/man1/, the
# change logs and the copyright file (with the licence) in share/doc/tallowcrest/.
# Every install (not the package's staging) leaves a record of what it wrote in
# install-record.txt; `cmake --build DIR --target uninstall` removes exactly that again.
include(GNUInstallDirs)

option(TCREST_INSTALL_STRIP "Strip the programs when installing them" ON)
if(TCREST_INSTALL_STRIP)
  # Read by the install script of every target that follows, as `cmake --install --strip` would.
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()

# The folders an install writes into: the record notes which of them (and of their parents)
# the install makes, so that the uninstall removes those again once they are empty.
set(TCREST_INSTALL_FOLDERS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR})
set(TCREST_INSTALL_RECORD ${PROJECT_BINARY_DIR}/install-record.txt)
install(CODE "set(TCREST_INSTALL_FOLDERS \"${TCREST_INSTALL_FOLDERS}\")
set(TCREST_INSTALL_RECORD \"${TCREST_INSTALL_RECORD}\")
set(TCREST_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(TCREST_OBJCOPY \"${CMAKE_OBJCOPY}\")
set(TCREST_LINTIAN_OVERRIDES \"${PROJECT_SOURCE_DIR}/packaging/lintian-overrides\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install-begin.cmake)

# The pages are installed compressed, as man and Debian expect.
set(TCREST_MAN_PAGES tcrestvw.1 tcresttr.1)
find_program(GZIP_PROGRAM gzip)
set(man_outputs)
foreach(page ${TCREST_MAN_PAGES})
  set(source ${PROJECT_SOURCE_DIR}/man/${page})
  if(GZIP_PROGRAM)
    set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/man/${page}
      COMMAND ${GZIP_PROGRAM} -9nf ${PROJECT_BINARY_DIR}/man/${page}
      DEPENDS ${source} VERBATIM)
  else()
    set(output ${source})
  endif()
  list(APPEND man_outputs ${output})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Debian-format change log (packaging/changelog) goes in compressed beside the project's
# own; packaging/copyright carries the licence (LICENSE) in Debian's machine-readable form.
set(doc_outputs ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/copyright)
if(GZIP_PROGRAM)
  set(output ${PROJECT_BINARY_DIR}/doc/changelog.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/doc/changelog
    COMMAND ${GZIP_PROGRAM} -9nf ${PROJECT_BINARY_DIR}/doc/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
  add_custom_target(doc-files ALL DEPENDS ${output})
  list(APPEND doc_outputs ${output})
endif()
install(FILES ${doc_outputs} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Removes what the last install recorded; with DESTDIR set, only when it matches the record's.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DRECORD=${TCREST_INSTALL_RECORD} -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  VERBATIM)
