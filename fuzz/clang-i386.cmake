# The project's i386 toolchain with clang, which brings libFuzzer.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/i386-linux.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
