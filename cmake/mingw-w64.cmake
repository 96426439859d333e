# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads), tests run by Wine.
#   cmake --preset windows-cross        (tools/package-windows.sh prepares the libraries first)
# CORVANTIS_WINDOWS_PREFIX: where the cross-built libraries (libjpeg-turbo, OpenCV, Qt) are.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CORVANTIS_WINDOWS_PREFIX "" CACHE PATH "Cross-built Windows libraries")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CORVANTIS_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(CORVANTIS_WINE NAMES wine wine64)
if(CORVANTIS_WINE)
  # Wine through a script that says why a program did not start.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
