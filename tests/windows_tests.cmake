# The tests of the Windows build, run under Wine (the toolchain's emulator). Included from
# tests/CMakeLists.txt. A test program that cannot run here is listed with its reason and
# reported as skipped.
function(orv_windows_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
  # One test per program: each start of Wine costs more than most tests take.
  add_test(NAME windows.${name} COMMAND ${name} --gtest_brief=1 ${T_ARGS})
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

if(NOT TARGET orv_standin_http)
  # Only the servers these tests link: the stand-in programs are built for Linux alone.
  add_subdirectory(standin ${CMAKE_BINARY_DIR}/tests/standin EXCLUDE_FROM_ALL)
endif()
# Beside the test program, which finds it there.
add_executable(orv_child_helper platform/child_helper.cpp)
target_link_libraries(orv_child_helper PRIVATE orv_platform)
orv_windows_test(platform_tests
  SOURCES platform/portable_child_process_test.cpp platform/portable_file_lock_test.cpp platform/http_test.cpp
  LIBS orv_platform orv_standin_http
  ARGS --gtest_filter=-HttpClient.OverallTimeOutCoversASlowAnswer)
add_dependencies(platform_tests orv_child_helper)

orv_windows_test(control_tests
  SOURCES
    control/records_test.cpp
    control/client_test.cpp
    control/actions_test.cpp
    control/seeded_project_test.cpp
  LIBS orv_control orv_standin_hosted)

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
orv_windows_skip(platform_posix_tests
  "child_process_test, files_test, file_lock_test and executable_path_test check POSIX modes, signals and /proc; the same child and lock behaviour is checked by windows.platform_tests")
orv_windows_skip(platform_http_slow_answer_test
  "HttpClient.OverallTimeOutCoversASlowAnswer: the request times out as it should, but the stand-in never sees the client hang up under Wine within the test's bound")
orv_windows_skip(control_posix_tests
  "control_file_test, sync_test, link_test and protect_test fork writers, set resource limits or check POSIX permission bits")
orv_windows_skip(mcp_tests "they start the Linux stand-in programs (hosted workspace, ovix-serve) as children, which a Windows program cannot drive through pipes")
orv_windows_skip(sidecar_tests "they start shell scripts and the Linux ovix-serve stand-in as the sidecar, and read /proc")
