# The Connect screen's snippets and tool list without a window.
orv_test(connect_logic_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/connect/snippets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connect/tool_entries_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connect/claude_line_test.cpp
  LIBS orv_screens)
# The line runs through sh here; the stand-ins for the Windows command processor are the Windows
# build's.
target_compile_definitions(connect_logic_tests PRIVATE ORV_CLAUDE_STANDIN="" ORV_LINE_RUNNER="")

# The screen itself, through the headless driver.
orv_ui_test(connect_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connect/connect_screen_test.cpp)
target_compile_definitions(connect_screen_tests PRIVATE ORV_NATIVE_BINARY="$<TARGET_FILE:orvelant-native>"
  ORV_FAKE_MCP_SERVER="$<TARGET_FILE:orv_fake_mcp_server>" ORV_INTEROP_DIR="${PROJECT_SOURCE_DIR}/tests/interop")
target_link_libraries(connect_screen_tests PRIVATE orv_standin_hosted)
add_dependencies(connect_screen_tests orvelant-native orv_fake_mcp_server)
