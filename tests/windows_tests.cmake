# The tests of the Windows build, run under Wine (the toolchain's emulator). Included from
# tests/CMakeLists.txt. A test program that cannot run here is listed with its reason and
# reported as skipped.
function(orv_windows_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;SKIP;WRAP" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
  # One test per program: each start of Wine costs more than most tests take.
  # SKIP names cases left out here, each listed with its reason beside the call.
  set(filter "")
  if(T_SKIP)
    list(JOIN T_SKIP ":" skipped)
    set(filter "--gtest_filter=-${skipped}")
  endif()
  # WRAP: a command that runs the test (its arguments follow), such as a stand-in server's.
  add_test(NAME windows.${name}
    COMMAND ${T_WRAP} sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_captured.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:${name}> --gtest_brief=1 ${filter})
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
    core/panic_test.cpp
  LIBS orv_core)

orv_windows_test(cli_tests
  SOURCES cli/command_line_test.cpp
  LIBS orv_cli)

orv_windows_test(store_tests
  SOURCES
    store/brain_test.cpp
    store/brain_differential_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/reference_brain.cpp
    store/data_dir_test.cpp
    store/load_test.cpp
    store/merge_test.cpp
    store/race_test.cpp
    store/refresh_test.cpp
    store/selection_test.cpp
    store/theme_def_test.cpp
    store/workspace_json_test.cpp
    store/workspace_writer_differential_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/reference_workspace_json.cpp
  LIBS orv_store
  # 150 rounds of up to eight saver processes: at Wine's second or so per process start they
  # outlast any bound; the four-writer and crash cases of the same file run here.
  SKIP
    StaleLockRace.*
    # It expects Linux's text for reading a folder; Windows gives its own ("Access denied (os
    # error 5)"), and the file is set aside all the same.
    LoadWorkspace.AFileThatCannotBeReadIsMovedAside)
add_executable(orv_store_saver store/saver.cpp)
target_link_libraries(orv_store_saver PRIVATE orv_store)
add_dependencies(store_tests orv_store_saver)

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
  # Under Wine the request times out, but the test server never sees the client hang up; Wine's
  # HTTP layer shares idle connections between sessions, so a fresh send finds one open, and it
  # answers a request whose head never came as one whose body stalled.
  SKIP HttpClient.OverallTimeOutCoversASlowAnswer HttpClient.AClientKeepsItsConnectionAndSendConnectsEachTime
       HttpClient.AnUnreadBodyIsAnAnswerWhenAsked)
add_dependencies(platform_tests orv_child_helper)

# The TLS server is a Linux program (it makes its certificates with the openssl command), started
# around the test under Wine.
# The client keeps the system's checks, so the run's prefix has the throwaway root in its store.
orv_windows_test(https_tests
  SOURCES platform/https_test.cpp
  LIBS orv_platform
  WRAP python3 ${CMAKE_CURRENT_SOURCE_DIR}/standin/tls_standin.py --wine-prefix
  SKIP
    # Wine's client writes the request before it looks at a cancel from the status callback, so
    # a server that only our check refuses (its root in the system's store, not in ours) has read
    # it; the client still fails the request with the certificate error.
    Https.ARefusedServerReadsNoRequest
    # Wine reports every handshake its checks refuse as a failed secure channel (os error
    # 12157), without saying which check; nothing is sent all the same.
    Https.ACertificateForAnotherNameIsRefusedUnread)

orv_windows_test(control_tests
  SOURCES
    control/records_test.cpp
    control/control_merge_test.cpp
    control/client_test.cpp
    control/actions_test.cpp
    control/seeded_project_test.cpp
  LIBS orv_control orv_standin_hosted
  # Wine's HTTP layer shares idle connections between sessions (a fresh link finds one open), and
  # answers a request whose head never came as one whose body stalled.
  SKIP ClientTest.OneLinkReusesItsConnection ClientTest.AnAnswerThatArrivedIsNeverBlamedOnTheNetwork)

if(ORVELANT_WINDOW)
  # The window's shell and screens, driven headlessly with real passes, as on Linux; the tests
  # that need a stand-in server or a child process stay with the Linux build.
  add_library(orv_ui_driver STATIC shell/ui_driver.cpp)
  target_include_directories(orv_ui_driver PUBLIC shell)
  target_link_libraries(orv_ui_driver PUBLIC orv_screens orv_shell)

  orv_windows_test(shell_tests
    SOURCES
      shell/frame_test.cpp
      shell/frame_snapshot_test.cpp
      shell/widgets_test.cpp
      shell/app_state_test.cpp
      shell/note_draft_test.cpp
      shell/theme_test.cpp
      shell/chrome_test.cpp
    LIBS orv_ui_driver)

  orv_windows_test(screens_tests
    SOURCES
      screens/brain/idea_graph_layout_test.cpp
      screens/brain/note_rows_test.cpp
      screens/settings/theme_drafts_test.cpp
      screens/brain/brain_screen_test.cpp
      screens/settings/settings_screen_test.cpp
      screens/pieces/pieces_draw_test.cpp
      screens/hub/skill_hub_test.cpp
      screens/cell/cell_detail_test.cpp
      screens/runs/runs_screen_test.cpp
      screens/collections/collections_screen_test.cpp
      screens/overview/overview_screen_test.cpp
      screens/workbench/workbench_screen_test.cpp
      screens/connect/tool_entries_test.cpp
      screens/connect/claude_line_test.cpp
      screens/pipelines/step_model_test.cpp
      screens/pipelines/builder_act_test.cpp
      screens/pipelines/run_status_test.cpp
    LIBS orv_ui_driver orv_mcp orv_screen_models)
  # The Claude Code line through `cmd /c`, with a `claude` that writes down its arguments.
  add_executable(claude_standin windows/claude_standin.cpp)
  set_target_properties(claude_standin PROPERTIES OUTPUT_NAME claude RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/claude-standin)
  add_executable(line_runner windows/line_runner.cpp)
  target_link_libraries(claude_standin PRIVATE shell32)
  target_link_libraries(line_runner PRIVATE shell32)
  target_compile_definitions(screens_tests PRIVATE ORV_CLAUDE_STANDIN="$<TARGET_FILE:claude_standin>"
    ORV_LINE_RUNNER="$<TARGET_FILE:line_runner>")
  add_dependencies(screens_tests claude_standin line_runner)
  orv_windows_test(screen_models_tests
    SOURCES
      screens/pieces/pieces_test.cpp
      screens/hub/hub_model_test.cpp
      screens/cell/cell_model_test.cpp
      screens/runs/runs_model_test.cpp
      screens/collections/collections_model_test.cpp
      screens/overview/overview_model_test.cpp
      screens/workbench/dry_pass_test.cpp
    LIBS orv_screens orv_screen_models)
  orv_windows_skip(screens_with_standins
    "the Connect, Workspace, Contract, Integrations, Pipelines and Ovix screen tests need the stand-in servers or child processes, the probe listing and shell-snippet tests use POSIX files and a POSIX shell, and the save and disk-watch tests a POSIX file size limit, and the layout and font tests the hosted stand-in")
endif()

# The MCP server's tools in process, and the self-test against this program and broken servers.
add_executable(orv_fake_mcp_server mcp/fake_server.cpp)
target_link_libraries(orv_fake_mcp_server PRIVATE orv_platform)
orv_windows_test(mcp_tests
  SOURCES
    mcp/control_tools_test.cpp
    mcp/set_aside_answer_test.cpp
    mcp/self_test_outcome_test.cpp
    mcp/self_test_test.cpp
    mcp/tools_test.cpp
  LIBS orv_mcp
  # Its 300 ms deadline is shorter than a process start under Wine, so the first poll already
  # finds it passed; the deadline itself is checked by the stays case.
  SKIP SelfTest.ASilentChildMeetsTheDeadlineWhilePassesGoOn)
target_compile_definitions(mcp_tests PRIVATE ORV_NATIVE_BINARY="$<TARGET_FILE:orvelant-native>")
add_dependencies(mcp_tests orvelant-native orv_fake_mcp_server)

# The classification request against the stand-in classifier, the settings, and the log tail.
orv_windows_test(sidecar_tests
  SOURCES sidecar/classify_test.cpp sidecar/log_tail_test.cpp
  LIBS orv_sidecar orv_standin_classifier
  SKIP
    # As HttpClient.OverallTimeOutCoversASlowAnswer: the stand-in never sees the client hang up.
    SidecarClassification.GivesUpOnASlowAnswerAfterTheTimeOut
    # A file's change time moves with every write here and cannot be set back, so a rewrite of
    # the same size and modification time is rightly read again.
    LogTailTest.TheCacheFollowsTheFileAndMatchesAFullRead
    # No signals here, so no signal names in the notice.
    OvixSettingsLifetime.ASidecarThatEndedByItselfLeavesTheSlotWithOneNotice)

# The program itself under Wine, driven over its standard streams, its header read with the
# toolchain's objdump, and started with no standard streams at all by a launcher of its own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_executable(start_without_streams windows/start_without_streams.cpp)
add_test(NAME windows.program
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/program_test.py -v)
set_tests_properties(windows.program PROPERTIES TIMEOUT 600
  ENVIRONMENT "ORVELANT_EXE=$<TARGET_FILE:orvelant-native>;ORVELANT_WINE_RUN=${CMAKE_CROSSCOMPILING_EMULATOR};ORVELANT_OBJDUMP=${CMAKE_OBJDUMP};ORVELANT_START_WITHOUT_STREAMS=$<TARGET_FILE:start_without_streams>")

if(ORVELANT_WINDOW)
  # The window itself under Wine on Xvfb; its screenshots go beside the Linux ones.
  # Copied into the test's virtual environment as ovix-serve.exe.
  add_executable(ovix_standin_windows windows/ovix_standin.cpp)
  add_test(NAME windows.window
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/window_test.py)
  set_tests_properties(windows.window PROPERTIES LABELS gui TIMEOUT 900
    ENVIRONMENT "ORVELANT_EXE=$<TARGET_FILE:orvelant-native>;ORVELANT_WINE_RUN=${CMAKE_CROSSCOMPILING_EMULATOR};ORV_SCREENSHOTS=${ORVELANT_HOST_BUILD}/screenshots;ORV_OVIX_SERVE_BINARY=$<TARGET_FILE:ovix_standin_windows>")
endif()

find_program(NODE node)
if(NODE AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/interop/node_modules/@modelcontextprotocol/sdk)
  add_test(NAME windows.mcp.interop.sdk_client
    COMMAND ${NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/interop/mcp_client.test.mjs)
  set_tests_properties(windows.mcp.interop.sdk_client PROPERTIES TIMEOUT 300
    ENVIRONMENT "ORVELANT_BIN=$<TARGET_FILE:orvelant-native>;ORVELANT_LAUNCHER=${CMAKE_CROSSCOMPILING_EMULATOR}")
  # The hosted-workspace tools of the Windows program against the host build's stand-in.
  add_test(NAME windows.mcp.interop.control_plane
    COMMAND ${NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/interop/control_plane.test.mjs)
  set_tests_properties(windows.mcp.interop.control_plane PROPERTIES TIMEOUT 300
    ENVIRONMENT "ORVELANT_BIN=$<TARGET_FILE:orvelant-native>;ORVELANT_LAUNCHER=${CMAKE_CROSSCOMPILING_EMULATOR};ORVELANT_STANDIN_HOSTED=${ORVELANT_HOST_BUILD}/tests/standin/orv_standin_hosted_server")
endif()

# What does not run here yet, and why.
orv_windows_skip(store_save_tests
  "save_test forks a lock holder and a saver that talk through POSIX pipes, and dates the lock with POSIX calls; the savers of several processes at once are checked by race_test in windows.store_tests")
orv_windows_skip(catalog_image_test "it runs the image maker, a host tool, as a child process")
orv_windows_skip(platform_posix_tests
  "child_process_test, files_test, file_lock_test and executable_path_test check POSIX modes, signals and /proc; the same child and lock behaviour is checked by windows.platform_tests")
orv_windows_skip(platform_http_slow_answer_test
  "HttpClient.OverallTimeOutCoversASlowAnswer: the request times out as it should, but the stand-in never sees the client hang up under Wine within the test's bound")
orv_windows_skip(control_posix_tests
  "control_file_test, sync_test, link_test and protect_test fork writers, set resource limits or check POSIX permission bits")
orv_windows_skip(mcp_posix_tests
  "file_version_test loop-mounts a file system, last_good_copy_test ends a live writer with a signal, linked_files_test checks symbolic links, transport_test feeds the server through POSIX pipes, and workspace_cache_test writes in place with POSIX calls and checks permission bits; ControlToolsTest.AFailedSaveIsTheAnswer and McpTest.AChangeThatCannotBeSavedIsAnError fill the disk with a resource limit, McpTest.NotesOfOneMillisecondAnswerTheIdsTheyWereSavedUnder forks its two writers")
orv_windows_skip(sidecar_manager_tests "process_test starts shell scripts and the ovix-serve stand-in as the sidecar, ends them with signals and reads /proc; the Windows sidecar is started, logged and ended by windows.window")
