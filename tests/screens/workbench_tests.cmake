# The Workbench's dry pass without a window.
orv_test(workbench_logic_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbench/dry_pass_test.cpp
  LIBS orv_screens
  WINDOWS screen_models_tests)

# The screen itself, through the headless driver.
orv_ui_test(workbench_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbench/workbench_screen_test.cpp
  WINDOWS screens_tests)
