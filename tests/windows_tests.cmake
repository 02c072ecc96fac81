# The Windows build's own tests under Wine (the toolchain's emulator): the stand-ins the Windows
# test programs start, the program itself and the window. Included from tests/CMakeLists.txt once
# every test program is declared (see test_programs.cmake).
if(ORVELANT_WINDOW)
  # The Claude Code line through `cmd /c`, with a `claude` that writes down its arguments.
  add_executable(claude_standin windows/claude_standin.cpp)
  set_target_properties(claude_standin PROPERTIES OUTPUT_NAME claude RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/claude-standin)
  add_executable(line_runner windows/line_runner.cpp)
  target_link_libraries(claude_standin PRIVATE shell32)
  target_link_libraries(line_runner PRIVATE shell32)
  target_compile_definitions(screens_tests PRIVATE ORV_CLAUDE_STANDIN="$<TARGET_FILE:claude_standin>"
    ORV_LINE_RUNNER="$<TARGET_FILE:line_runner>")
  add_dependencies(screens_tests claude_standin line_runner)
endif()

# A program that holds a file with no sharing at all, as a virus scanner or a sync client may,
# for the tests of a held workspace.json.
add_executable(hold_file windows/hold_file.cpp)
target_compile_definitions(mcp_tests PRIVATE ORV_HOLD_FILE="$<TARGET_FILE:hold_file>")
add_dependencies(mcp_tests hold_file)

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
  # Another program beside the window: one that holds a file open, one that ends the session.
  add_executable(session_helper windows/session_helper.cpp)
  target_link_libraries(session_helper PRIVATE shell32)
  add_test(NAME windows.window
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/window_test.py)
  set_tests_properties(windows.window PROPERTIES LABELS gui TIMEOUT 900
    ENVIRONMENT "ORVELANT_EXE=$<TARGET_FILE:orvelant-native>;ORVELANT_WINE_RUN=${CMAKE_CROSSCOMPILING_EMULATOR};ORV_SCREENSHOTS=${ORVELANT_HOST_BUILD}/screenshots;ORV_OVIX_SERVE_BINARY=$<TARGET_FILE:ovix_standin_windows>;ORVELANT_SESSION_HELPER=$<TARGET_FILE:session_helper>")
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
