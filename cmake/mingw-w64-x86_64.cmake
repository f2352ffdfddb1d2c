# SPDX-License-Identifier: MIT
# Cross-builds the Windows console programs with Debian's mingw-w64 compiler
# (g++-mingw-w64-x86-64) and runs what the build and the tests start under
# Wine (wine64), each build folder with a Wine prefix of its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARQUEL_MINGW x86_64-w64-mingw32)
# The POSIX thread model: GoogleTest needs std::mutex, which the win32
# model lacks. Linked with -static, it adds no DLL.
set(CMAKE_C_COMPILER ${TARQUEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARQUEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TARQUEL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARQUEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine)
