# A Windows build (cmake/toolchains/x86_64-w64-mingw32.cmake): GoogleTest
# built from Debian's sources by the cross compiler, and the Wine prefix
# that runs the build's programs, both inside the build tree.

# Wine: quiet, without a display, in a prefix of this build tree that is
# made once, here, so that every test finds it ready (wineboot takes some
# seconds). cmake/wine-run.in is the emulator of every program of the build.
set(LAPSCOPE_WINEPREFIX ${PROJECT_BINARY_DIR}/wine)
configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                WORLD_EXECUTE)
if(LAPSCOPE_TESTS AND NOT EXISTS ${LAPSCOPE_WINEPREFIX}/system.reg)
  message(STATUS "Making the Wine prefix ${LAPSCOPE_WINEPREFIX}")
  execute_process(COMMAND ${PROJECT_BINARY_DIR}/wine-run --boot RESULT_VARIABLE boot OUTPUT_QUIET ERROR_QUIET)
  if(NOT boot EQUAL 0 OR NOT EXISTS ${LAPSCOPE_WINEPREFIX}/system.reg)
    message(FATAL_ERROR "wineboot made no prefix in ${LAPSCOPE_WINEPREFIX} (scripts/install-packages windows)")
  endif()
endif()
# The prefix's drive D:, a folder of the build tree that the end-to-end
# tests fill: a drive letter made while a wineserver of the prefix runs
# stays unknown to it ("Invalid function"), and tests run side by side, so
# the letter is made here, before any of them.
set(LAPSCOPE_WINE_DRIVE_D ${PROJECT_BINARY_DIR}/wine-drive-d)
if(LAPSCOPE_TESTS AND NOT IS_SYMLINK ${LAPSCOPE_WINEPREFIX}/dosdevices/d:)
  file(MAKE_DIRECTORY ${LAPSCOPE_WINE_DRIVE_D})
  file(CREATE_LINK ${LAPSCOPE_WINE_DRIVE_D} ${LAPSCOPE_WINEPREFIX}/dosdevices/d: SYMBOLIC)
endif()

if(LAPSCOPE_TESTS)
  set(LAPSCOPE_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest package)")
  if(NOT EXISTS ${LAPSCOPE_GTEST_SOURCES}/googletest/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${LAPSCOPE_GTEST_SOURCES} (scripts/install-packages windows)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${LAPSCOPE_GTEST_SOURCES}/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
