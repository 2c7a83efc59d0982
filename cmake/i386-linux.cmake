# The second configuration: every deliverable as a 32-bit x86 program, the
# width the drivers' records were laid out for.
#     cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake
# Where this machine cannot run i386 programs, add
#     -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/qemu-i386
# and ctest runs the tests (and lists them) through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# An x86 host compiles for i386 with -m32; any other host needs the cross compiler.
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64|i.86)$")
    set(CMAKE_C_COMPILER gcc)
    set(CMAKE_CXX_COMPILER g++)
else()
    set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
    set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
endif()
# SSE2 doubles: x87 80-bit intermediates would round printed values differently.
# 64-bit offsets, inode numbers and times: with 32-bit ones readdir and stat
# fail with EOVERFLOW on today's file systems.
set(DELVO_I386_FLAGS "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_C_FLAGS_INIT "${DELVO_I386_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DELVO_I386_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu)
set(CMAKE_PREFIX_PATH /usr/lib/i386-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The host's own libraries must not be picked up in place of the i386 ones.
execute_process(COMMAND cc -print-multiarch OUTPUT_VARIABLE DELVO_HOST_MULTIARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(DELVO_HOST_MULTIARCH AND NOT DELVO_HOST_MULTIARCH STREQUAL "i386-linux-gnu")
    set(CMAKE_IGNORE_PATH /usr/lib/${DELVO_HOST_MULTIARCH} /usr/lib/${DELVO_HOST_MULTIARCH}/cmake)
endif()
