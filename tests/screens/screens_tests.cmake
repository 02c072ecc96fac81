# Screen logic that needs no window.
orv_test(screens_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dry_pass_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/snippets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tool_entries_test.cpp
  LIBS orv_screens orv_catalog)
