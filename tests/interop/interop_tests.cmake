# The agent-side client test: Node with the MCP SDK, installed by scripts/setup-deps.
find_program(NODE node)
if(NODE AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/node_modules/@modelcontextprotocol/sdk)
  add_test(NAME mcp.interop.sdk_client
    COMMAND ${NODE} --test ${CMAKE_CURRENT_LIST_DIR}/mcp_client.test.mjs)
  set_tests_properties(mcp.interop.sdk_client PROPERTIES
    ENVIRONMENT "ORVELANT_BIN=$<TARGET_FILE:orvelant-native>" TIMEOUT 120)
  # The hosted-workspace tools against the stand-in hosted workspace in a process of its own.
  add_test(NAME mcp.interop.control_plane
    COMMAND ${NODE} --test ${CMAKE_CURRENT_LIST_DIR}/control_plane.test.mjs)
  set_tests_properties(mcp.interop.control_plane PROPERTIES
    ENVIRONMENT "ORVELANT_BIN=$<TARGET_FILE:orvelant-native>;ORVELANT_STANDIN_HOSTED=$<TARGET_FILE:orv_standin_hosted_server>"
    TIMEOUT 60)
else()
  message(FATAL_ERROR "node or the MCP SDK is missing: run scripts/setup-deps")
endif()
