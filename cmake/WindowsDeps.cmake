# The Windows build's test framework and option parser, from Debian's
# packages rather than mingw ones, which Debian does not ship:
# - GoogleTest from its sources (package googletest), built with our toolchain;
# - CLI11, header-only (package libcli11-dev): its headers alone, since the
#   whole of /usr/include would hide mingw's own C headers.
set(PELORUN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
if(NOT EXISTS ${PELORUN_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${PELORUN_GTEST_SOURCE}; run scripts/deps.sh windows (package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${PELORUN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)  # defines GTest::gtest, GTest::gtest_main

set(PELORUN_CLI11_HEADERS /usr/include/CLI CACHE PATH "CLI11's header folder")
if(NOT EXISTS ${PELORUN_CLI11_HEADERS}/CLI.hpp)
  message(FATAL_ERROR "No CLI11 headers in ${PELORUN_CLI11_HEADERS}; run scripts/deps.sh windows (package libcli11-dev)")
endif()
set(PELORUN_CLI11_ROOT ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${PELORUN_CLI11_ROOT})
file(CREATE_LINK ${PELORUN_CLI11_HEADERS} ${PELORUN_CLI11_ROOT}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${PELORUN_CLI11_ROOT})
