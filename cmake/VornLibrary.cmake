# vorn_library(<name> [LINK <libs...>] [PRIVATE_LINK <libs...>] [TEST_LINK <libs...>]
#              [TEST_SHARDS <n>])
#
# Builds the folder's static library from every .cpp in it and in internal/
# (tests excluded), and one test binary <name>_tests from every *_test.cpp,
# registered with CTest. One library and one test binary per folder. With
# TEST_SHARDS the binary is registered as n entries <name>_tests_<i>of<n>,
# each running its share of the tests (gtest's sharding), so that a long
# binary keeps each entry far from the time-out and ctest -j spreads them.
function(vorn_library name)
    cmake_parse_arguments(ARG "" "TEST_SHARDS" "LINK;PRIVATE_LINK;TEST_LINK" ${ARGN})
    file(GLOB lib_sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp")
    file(GLOB test_sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/internal/*_test.cpp"
         "${CMAKE_CURRENT_SOURCE_DIR}/testsupport/*.cpp")
    list(FILTER lib_sources EXCLUDE REGEX "_test\\.cpp$")
    add_library(${name} STATIC ${lib_sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
    if(VORN_BUILD_TESTS AND test_sources)
        add_executable(${name}_tests ${test_sources})
        target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_LINK}
                              GTest::gtest GTest::gmock GTest::gtest_main)
        target_compile_definitions(${name}_tests PRIVATE
            VORN_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
        if(VORN_SANITIZE)
            # The tests' own code drops three checks of the undefined-behaviour
            # sanitizer that nearly double the compile time of gtest's expanded
            # assertions at -O0: the dynamic type of each object used, alignment
            # and null (AddressSanitizer reports a null access anyway). The
            # libraries under test keep every check.
            target_compile_options(${name}_tests PRIVATE -fno-sanitize=vptr,alignment,null)
        endif()
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
            # gcc 12's optimiser raises false alarms on libstdc++'s own string
            # and deque code inlined into test bodies ("may overlap", "may be
            # used uninitialized"); the libraries keep both warnings.
            target_compile_options(${name}_tests PRIVATE -Wno-restrict -Wno-maybe-uninitialized)
        endif()
        if(NOT ARG_TEST_SHARDS)
            add_test(NAME ${name}_tests COMMAND ${name}_tests)
            # The fonts a fresh machine has, and no others (cmake/VornTestFonts.cmake).
            set_tests_properties(${name}_tests PROPERTIES ENVIRONMENT "${VORN_TEST_FONTS_ENVIRONMENT}")
        else()
            math(EXPR last_shard "${ARG_TEST_SHARDS} - 1")
            foreach(shard RANGE ${last_shard})
                math(EXPR shard_number "${shard} + 1")
                set(entry ${name}_tests_${shard_number}of${ARG_TEST_SHARDS})
                add_test(NAME ${entry} COMMAND ${name}_tests)
                set_tests_properties(${entry} PROPERTIES ENVIRONMENT
                    "${VORN_TEST_FONTS_ENVIRONMENT};GTEST_TOTAL_SHARDS=${ARG_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
            endforeach()
        endif()
    endif()
endfunction()
