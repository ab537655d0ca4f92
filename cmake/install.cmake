# What an install puts where (under CMAKE_INSTALL_PREFIX): the programs in bin/ (their
# install() lines are beside their targets), the manual pages in share/man/man1/ and the
# change log in share/doc/tallowcrest/. `cmake --build DIR --target uninstall` removes
# what the last install of DIR wrote.
include(GNUInstallDirs)

option(TCREST_INSTALL_STRIP "Strip the programs when installing them" ON)
if(TCREST_INSTALL_STRIP)
  # Read by the install script of every target that follows, as `cmake --install --strip` would.
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()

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
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  VERBATIM)
