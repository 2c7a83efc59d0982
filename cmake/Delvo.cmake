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
#   Where the build's programs run through an emulator
#   (CMAKE_CROSSCOMPILING_EMULATOR), ctest lists and runs the tests through it
#   and DELVO_EMULATOR tells the tests how to start the built programs they
#   run themselves (delvo, pgreplay).
function(delvo_test target)
    cmake_parse_arguments(T "" "" "SOURCES;LINK" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE winplat ${T_LINK} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "DELVO_DRIVER_DIR=${DELVO_DRIVER_DIR}"
                   ENVIRONMENT_MODIFICATION "DELVO_EMULATOR=set:${emulator}")
endfunction()
