# The Brain and Settings screens: their pure rules, and the screens driven headlessly.
orv_test(screen_model_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/brain/idea_graph_layout_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/reference_graph_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/brain/note_rows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings/theme_drafts_test.cpp
  LIBS orv_screen_models
  WINDOWS screens_tests)
if(NOT WIN32)
  target_include_directories(screen_model_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)
endif()
# The layout and its reference round alike only when neither fuses a multiply into an add.
set_source_files_properties(${PROJECT_SOURCE_DIR}/bench/reference_graph_layout.cpp PROPERTIES COMPILE_OPTIONS -ffp-contract=off)

orv_ui_test(brain_settings_screen_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/brain/brain_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings/settings_screen_test.cpp
  LIBS orv_mcp
  WINDOWS screens_tests)
