# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix).
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
#
# The programs are linked statically (no MinGW DLLs to ship beside them). The
# test programs run under wine (Debian: wine64) through CTest: wine is the
# cross-compiling emulator, wrapped by a script in the build tree that keeps a
# wine prefix of the build's own (see wine-run.sh.in).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TUNEPACK_MINGW_PREFIX x86_64-w64-mingw32)
# The -posix variants: std::thread and std::mutex need the POSIX thread model.
set(CMAKE_C_COMPILER ${TUNEPACK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TUNEPACK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TUNEPACK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TUNEPACK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: the C and C++ runtimes and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Running the Windows programs here. Only for the real project, not for the
# compiler checks CMake runs in scratch projects while it configures.
get_property(_tunepack_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _tunepack_in_try_compile)
  find_program(TUNEPACK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(TUNEPACK_WINE NAMES wine64 wine)
  if(TUNEPACK_WINE)
    set(TUNEPACK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in" "${CMAKE_BINARY_DIR}/wine-run" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")
    # Create the wine prefix now (a few seconds, once per build tree), so that
    # the first test program started while building or testing does not pay
    # for it and run into its time limit.
    if(NOT EXISTS "${TUNEPACK_WINEPREFIX}/system.reg")
      message(STATUS "Creating the wine prefix ${TUNEPACK_WINEPREFIX}")
      execute_process(COMMAND "${CMAKE_BINARY_DIR}/wine-run" RESULT_VARIABLE _tunepack_wine_result)
      if(NOT _tunepack_wine_result EQUAL 0)
        message(WARNING "wine could not create its prefix in ${TUNEPACK_WINEPREFIX}; "
                        "see ${TUNEPACK_WINEPREFIX}.log. The Windows tests will not run.")
      endif()
    endif()
  else()
    message(WARNING "wine was not found (Debian: apt-get install wine64): the Windows programs "
                    "build, but their tests cannot run here. Configure with -DTUNEPACK_TESTS=OFF "
                    "to build without them.")
    # Without a way to run them, the test programs are listed only when
    # CTest runs, so that building them still works.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  endif()
endif()
