# Cross build for Windows with Debian's mingw-w64 (POSIX-threads variant), static C and
# C++ run times so that no DLL has to travel with the programs. The product is the 32-bit
# build (i686); the same sources build for 64-bit Windows (x86_64), for a second run of
# the tests under the machine's 64-bit Wine.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/Toolchain-mingw-w64.cmake [-DSAVER_WIN32_ARCH=x86_64]
#         -DSAVER_WIN32_PREFIX=<folder with the target's libraries> ...
#
# scripts/build-win32 builds the libraries into that folder and then the project.

set(CMAKE_SYSTEM_NAME Windows)
if(NOT SAVER_WIN32_ARCH)
  set(SAVER_WIN32_ARCH i686)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${SAVER_WIN32_ARCH})

set(SAVER_WIN32_TRIPLE ${SAVER_WIN32_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${SAVER_WIN32_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SAVER_WIN32_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SAVER_WIN32_TRIPLE}-windres)
set(CMAKE_AR ${SAVER_WIN32_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${SAVER_WIN32_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# try_compile projects read this file again; hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SAVER_WIN32_PREFIX SAVER_WIN32_ARCH)

# Libraries and headers only from the cross compiler's own tree and the target prefix,
# never from the build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${SAVER_WIN32_TRIPLE} ${SAVER_WIN32_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# float and double in SSE registers as on x86-64, so that only long double takes the x87
# unit; the x87 precision itself is set at program start (platform/win32/FpuPrecision).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine; scripts/wine-run keeps its prefix in the build folder.
get_filename_component(_saver_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_saver_source_dir}/scripts/wine-run")
# Tests are listed when ctest runs, under Wine, not when they are built.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
