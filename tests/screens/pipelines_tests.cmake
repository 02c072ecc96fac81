# Picked up by tests/CMakeLists.txt.
orv_test(pipeline_model_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pipelines/step_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipelines/builder_act_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipelines/run_status_test.cpp
  LIBS orv_screens)
