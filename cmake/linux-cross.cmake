# SPDX-License-Identifier: MIT
# Cross-builds the Linux programs for another Debian architecture with
# Debian's cross compiler g++-TRIPLE, and runs what the build and the tests
# start under qemu-user with the cross compiler's C library, e.g.
#   cmake -S . -B build-arm64 --toolchain cmake/linux-cross.cmake -DTARQUEL_TRIPLE=aarch64-linux-gnu
# i686-linux-gnu (i386) runs natively on amd64, with no emulator.
if(NOT TARQUEL_TRIPLE)
  set(TARQUEL_TRIPLE "$ENV{TARQUEL_TRIPLE}")
endif()
if(NOT TARQUEL_TRIPLE)
  message(FATAL_ERROR "linux-cross.cmake needs -DTARQUEL_TRIPLE=<triple>, such as aarch64-linux-gnu")
endif()
set(TARQUEL_TRIPLE "${TARQUEL_TRIPLE}" CACHE STRING "The GNU triple of the target (g++-TRIPLE builds for it)")
# try_compile's projects read this file again and need the triple too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARQUEL_TRIPLE)

# The processor the triple names, and qemu-user's name for it.
set(processors i686 arm aarch64 s390x powerpc64le mips64el riscv64)
set(emulators "" arm aarch64 s390x ppc64le mips64el riscv64)
string(REGEX MATCH "^[^-]+" processor "${TARQUEL_TRIPLE}")
list(FIND processors "${processor}" index)
if(index LESS 0)
  message(FATAL_ERROR "linux-cross.cmake knows no qemu-user for ${TARQUEL_TRIPLE}")
endif()
list(GET emulators ${index} emulator)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_C_COMPILER ${TARQUEL_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TARQUEL_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TARQUEL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs load the C library and the C++ runtime of the cross
# compiler's folder: its dynamic loader is named in them, and the folder
# searched first. qemu-user's -L (or QEMU_LD_PREFIX) would serve as well
# for starting them, but it maps every absolute name that exists under the
# folder there, "/" among them, so that a walk from the root (as the
# replacement makes for an absolute name) would start in /usr/TRIPLE.
file(GLOB interpreter /usr/${TARQUEL_TRIPLE}/lib/ld*.so.[0-9] /usr/${TARQUEL_TRIPLE}/lib64/ld*.so.[0-9])
if(NOT interpreter)
  message(FATAL_ERROR "no dynamic loader in /usr/${TARQUEL_TRIPLE}: is g++-${TARQUEL_TRIPLE} installed?")
endif()
list(GET interpreter 0 interpreter)
get_filename_component(libraries "${interpreter}" DIRECTORY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--dynamic-linker=${interpreter} -Wl,-rpath,${libraries}:/usr/${TARQUEL_TRIPLE}/lib")
if(emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${emulator})
endif()
