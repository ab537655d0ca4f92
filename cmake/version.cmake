# SPDX-License-Identifier: MIT
# The one place the version is set is project(); this header carries it to the programs.
configure_file(${CMAKE_CURRENT_LIST_DIR}/tcrest_version.h.in ${PROJECT_BINARY_DIR}/generated/tcrest_version.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)
