# Picked up by tests/CMakeLists.txt.
orv_test(pipeline_model_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pipelines/step_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipelines/builder_act_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipelines/run_status_test.cpp
  LIBS orv_screens
  WINDOWS screens_tests)

orv_ui_test(pipeline_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipelines/pipelines_screen_test.cpp
  LIBS orv_standin_hosted
  WINE_SKIPPED screens_with_standins "the Pipelines screen tests need the hosted stand-in")
