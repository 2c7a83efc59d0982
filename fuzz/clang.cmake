# The machine's own architecture, compiled with clang, which brings libFuzzer.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
