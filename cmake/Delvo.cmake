# delvo_module(NAME <file stem> SOURCES ... [LINK ...])
#   A deliverable or stand-in library, built as <stem>.dll in the driver
#   directory so that LoadLibrary finds it by the name the system gives it.
function(delvo_module target)
    cmake_parse_arguments(M "" "NAME" "SOURCES;LINK" ${ARGN})
    add_library(${target} SHARED ${M_SOURCES})
    if(NOT M_NAME)
        set(M_NAME ${target})
    endif()
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll"
        OUTPUT_NAME ${M_NAME})
    target_link_libraries(${target} PRIVATE winplat ${M_LINK})
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()

# delvo_test(<target> SOURCES ... [LINK ...])
#   A GoogleTest program; its tests are listed for ctest when ctest runs.
function(delvo_test target)
    cmake_parse_arguments(T "" "" "SOURCES;LINK" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE winplat ${T_LINK} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "DELVO_DRIVER_DIR=${DELVO_DRIVER_DIR}")
endfunction()
