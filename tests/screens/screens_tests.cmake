# Screen logic tests. Included from tests/CMakeLists.txt, which defines orv_test.
orv_test(screens_model_tests
  SOURCES
    screens/pieces_test.cpp
    screens/hub_model_test.cpp
    screens/cell_model_test.cpp
    screens/runs_model_test.cpp
    screens/collections_model_test.cpp
    screens/overview_model_test.cpp
  LIBS orv_screens)
target_include_directories(screens_model_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
