# Helpers shared by every module folder.

# Warnings on everywhere; the tree is kept at zero warnings.
function(kestrune_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A module library built from every source file in its folder (and sub-folders).
# Usage: kestrune_module(NAME <target> [LIBS <libs...>] [EXCLUDE <regex>])
function(kestrune_module)
    cmake_parse_arguments(M "" "NAME;EXCLUDE" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(M_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
    endif()
    list(FILTER sources EXCLUDE REGEX "/CMakeFiles/")
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(compiled)
        add_library(${M_NAME} STATIC ${sources})
        target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${M_NAME} PUBLIC ${M_LIBS})
        kestrune_warnings(${M_NAME})
    else()
        # Nothing to compile yet: headers only.
        add_library(${M_NAME} INTERFACE)
        target_include_directories(${M_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${M_NAME} INTERFACE ${M_LIBS})
    endif()
endfunction()

# A GoogleTest executable registered with ctest as one test.
# Usage: kestrune_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [QT])
#   QT: link the test support main (QApplication, private settings and caches).
function(kestrune_test)
    cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_QT)
        target_link_libraries(${T_NAME} PRIVATE kestrune_testsupport ${T_LIBS} GTest::gtest GTest::gmock)
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    endif()
    kestrune_warnings(${T_NAME})
    if(KESTRUNE_SANITIZE)
        # Run again only when LeakSanitizer's own tracer crashed, never on a real failure.
        add_test(NAME ${T_NAME} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/rerun_on_tracer_crash.sh
                 $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set(env
        "QT_QPA_PLATFORM=offscreen"
        "QTWEBENGINE_DISABLE_SANDBOX=1"
        "KESTRUNE_SHARED_DATA=${KESTRUNE_SHARED_DATA}"
        "KESTRUNE_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts")
    if(TARGET kestrune-devserver)
        list(APPEND env "KESTRUNE_DEVSERVER=$<TARGET_FILE:kestrune-devserver>")
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
endfunction()

# A Google Benchmark program (built, never run by ctest).
function(kestrune_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
    kestrune_warnings(${B_NAME})
endfunction()

# Builds every sub-folder of the current folder that has a CMakeLists.txt, so that
# modules, tests, tools and benchmarks are picked up without editing a shared list.
function(kestrune_add_subfolders)
    file(GLOB children CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
