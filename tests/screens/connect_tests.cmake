# The Connect screen's snippets and tool list without a window.
orv_test(connect_logic_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/snippets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tool_entries_test.cpp
  LIBS orv_screens)
