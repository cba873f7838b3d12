# Cross-compiling Avisora for 64-bit Windows on Debian: mingw-w64 (POSIX threads)
# against the prebuilt Windows folder (Qt 6, static SQLite and libical), found at
# ../shared/windows beside the project unless AVISORA_WINDOWS_TOOLCHAIN names
# another one. Programs built for Windows run on this machine through Wine
# (tools/wine_run.sh): the build-time generators and the tests.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-mingw.cmake
#
# CMake reads this file again for every try_compile, so it keeps no state of its own.
if(DEFINED ENV{AVISORA_WINDOWS_TOOLCHAIN} AND NOT "$ENV{AVISORA_WINDOWS_TOOLCHAIN}" STREQUAL "")
  set(AVISORA_WINDOWS_TOOLCHAIN "$ENV{AVISORA_WINDOWS_TOOLCHAIN}")
else()
  get_filename_component(AVISORA_WINDOWS_TOOLCHAIN "${CMAKE_CURRENT_LIST_DIR}/../../shared/windows" ABSOLUTE)
endif()
set(AVISORA_WINDOWS_PREFIX "${AVISORA_WINDOWS_TOOLCHAIN}/x86_64-w64-mingw32")
if(NOT EXISTS "${AVISORA_WINDOWS_PREFIX}/qt6/lib/cmake/Qt6/qt.toolchain.cmake")
  message(FATAL_ERROR "The Windows toolchain is not at ${AVISORA_WINDOWS_TOOLCHAIN}; "
                      "set AVISORA_WINDOWS_TOOLCHAIN to its folder.")
endif()

# Qt's own toolchain file loads the compiler settings (mingw.cmake there) and puts
# its prefix on the search paths; moc, rcc and uic come from the host's Qt.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
include("${AVISORA_WINDOWS_PREFIX}/qt6/lib/cmake/Qt6/qt.toolchain.cmake")

list(APPEND CMAKE_PREFIX_PATH "${AVISORA_WINDOWS_PREFIX}/sqlite" "${AVISORA_WINDOWS_PREFIX}/libical")
set(SQLite3_INCLUDE_DIR "${AVISORA_WINDOWS_PREFIX}/sqlite/include" CACHE PATH "")
set(SQLite3_LIBRARY "${AVISORA_WINDOWS_PREFIX}/sqlite/lib/libsqlite3.a" CACHE FILEPATH "")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine_run.sh")

# The host's rcc compresses resources with zstd, which this Windows Qt was built without.
set(CMAKE_AUTORCC_OPTIONS --no-zstd)
