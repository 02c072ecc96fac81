# The tests of the Windows build, run under Wine (the toolchain's emulator). Included from
# tests/CMakeLists.txt. A test program that cannot run here is listed with its reason and
# reported as skipped.
function(orv_windows_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
  # One test per program: each start of Wine costs more than most tests take.
  add_test(NAME windows.${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(windows.${name} PROPERTIES TIMEOUT 900)
endfunction()

function(orv_windows_skip name reason)
  add_test(NAME windows.${name}.skipped COMMAND sh -c "echo \"skipped under Wine: $1\"; exit 77" sh "${reason}")
  set_tests_properties(windows.${name}.skipped PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

orv_windows_test(core_tests
  SOURCES
    core/json_write_test.cpp
    core/record_reader_test.cpp
    core/unicode_test.cpp
    core/time_format_test.cpp
    core/color_test.cpp
    core/text_test.cpp
    core/cow_vector_test.cpp
  LIBS orv_core)

orv_windows_test(store_tests
  SOURCES
    store/brain_test.cpp
    store/brain_differential_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/reference_brain.cpp
    store/data_dir_test.cpp
    store/merge_test.cpp
    store/refresh_test.cpp
    store/selection_test.cpp
    store/theme_def_test.cpp
    store/workspace_json_test.cpp
    store/workspace_writer_differential_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/reference_workspace_json.cpp
  LIBS orv_store)

orv_windows_test(catalog_tests
  SOURCES
    catalog/catalogue_build_test.cpp
    catalog/differential_test.cpp
    catalog/manifest_test.cpp
    catalog/ranking_test.cpp
    catalog/route_plan_test.cpp
    catalog/rule_classification_test.cpp
    catalog/scoring_test.cpp
    catalog/tokens_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/reference_scoring.cpp
  LIBS orv_catalog)

add_executable(orv_child_helper platform/child_helper.cpp)
target_link_libraries(orv_child_helper PRIVATE orv_platform)
orv_windows_test(child_process_tests
  SOURCES platform/portable_child_process_test.cpp
  LIBS orv_platform)
add_dependencies(child_process_tests orv_child_helper)

# The program itself under Wine, driven over its standard streams.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME windows.program
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/program_test.py -v)
set_tests_properties(windows.program PROPERTIES TIMEOUT 600
  ENVIRONMENT "ORVELANT_EXE=$<TARGET_FILE:orvelant-native>;ORVELANT_WINE_RUN=${CMAKE_CROSSCOMPILING_EMULATOR}")

find_program(NODE node)
if(NODE AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/interop/node_modules/@modelcontextprotocol/sdk)
  add_test(NAME windows.mcp.interop.sdk_client
    COMMAND ${NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/interop/mcp_client.test.mjs)
  set_tests_properties(windows.mcp.interop.sdk_client PROPERTIES TIMEOUT 300
    ENVIRONMENT "ORVELANT_BIN=$<TARGET_FILE:orvelant-native>;ORVELANT_LAUNCHER=${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()

# What does not run here yet, and why.
orv_windows_skip(store_load_save_race_tests
  "they fork, signal and change permission bits; the Windows program's saves are checked by windows.program")
orv_windows_skip(catalog_image_test "it runs the image maker, a host tool, as a child process")
orv_windows_skip(platform_tests "child processes and the HTTP client are not built for Windows yet")
orv_windows_skip(control_tests "the hosted workspace needs the HTTP client, not built for Windows yet")
orv_windows_skip(mcp_tests "the stand-in servers and the self-test need child processes, not built for Windows yet")
orv_windows_skip(sidecar_tests "the classifier needs the HTTP client and the sidecar child processes")
