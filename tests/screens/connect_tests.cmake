# The Connect screen's snippets and tool list without a window.
orv_test(connect_logic_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/connect/snippets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connect/tool_entries_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connect/claude_line_test.cpp
  LIBS orv_screens
  # The line runs through `cmd /c` there, with the stand-ins of tests/windows_tests.cmake.
  WINDOWS screens_tests
  WINE_LEAVES_OUT ${CMAKE_CURRENT_LIST_DIR}/connect/snippets_test.cpp
  WINE_SKIPPED screens_with_standins "the shell-snippet tests use POSIX files and a POSIX shell")
if(NOT WIN32)
  # The line runs through sh here; the stand-ins for the Windows command processor are the
  # Windows build's.
  target_compile_definitions(connect_logic_tests PRIVATE ORV_CLAUDE_STANDIN="" ORV_LINE_RUNNER="")
endif()

# The screen itself, through the headless driver.
orv_ui_test(connect_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connect/connect_screen_test.cpp
  WINE_SKIPPED screens_with_standins "the Connect screen tests need the stand-in servers and child processes")
if(NOT WIN32)
  target_compile_definitions(connect_screen_tests PRIVATE ORV_NATIVE_BINARY="$<TARGET_FILE:orvelant-native>"
    ORV_FAKE_MCP_SERVER="$<TARGET_FILE:orv_fake_mcp_server>" ORV_INTEROP_DIR="${PROJECT_SOURCE_DIR}/tests/interop")
  target_link_libraries(connect_screen_tests PRIVATE orv_standin_hosted)
  add_dependencies(connect_screen_tests orvelant-native orv_fake_mcp_server)
endif()
