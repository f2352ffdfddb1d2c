# SPDX-License-Identifier: MIT
# DOS .COM programs for a 386 or later: clang's real-mode code (-m16) linked
# by ld.lld into one 64 KiB segment at 100h (com.ld), or a code segment and
# a data segment (com_split.ld, see dos.cmake), with the start-up and
# runtime files of this folder in place of a C library.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TARQUEL_DOS ON)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i386-pc-linux-gnu)
# clang takes the 32-bit headers of libstdc++ from the i686 cross compiler
# (g++-i686-linux-gnu), for its header-only parts; nothing of the library is
# linked. (Debian's g++-multilib would serve too, but it cannot be installed
# beside the cross compilers the other architectures' builds need.)
# -mregparm=3 passes the first three arguments in EAX, EDX and ECX, which
# saves a sixth of the code (each stack access costs prefixes in real mode);
# the assembly in start.cpp, runtime.cpp and the launcher follows it.
# -flto, here and at the link, optimises each program as a whole (inlining
# and constants across files, what the program never reaches dropped): it
# takes 3 to 9 KB off each. A variable only assembly reads must be defined
# in the assembly or be read in C++ too, or it is taken for unused.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -mregparm=3 -DTARQUEL_DOS=1 -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables \
-fno-unwind-tables -fno-stack-protector -fno-threadsafe-statics -ffunction-sections -fdata-sections -flto")
# -Oz, for the room in the one segment (its 64-bit shifts call __ashldi3 and
# __lshrdi3, which runtime.cpp has). The release flags are set whole, not
# through CMAKE_CXX_FLAGS_RELEASE_INIT, to which CMake's clang module appends
# its -O3, which would come last and win.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG" CACHE STRING "The DOS programs' release flags" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m16 -nostdlib -static -fuse-ld=lld -Wl,--gc-sections -Wl,--icf=all -flto")
# The compiler check would link a program without the start-up file.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_EXECUTABLE_SUFFIX .COM)
