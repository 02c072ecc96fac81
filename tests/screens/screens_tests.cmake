# Screen logic tests. Included from tests/CMakeLists.txt, which defines orv_test.
orv_test(screens_model_tests
  SOURCES
    screens/pieces/pieces_test.cpp
    screens/hub/hub_model_test.cpp
    screens/cell/cell_model_test.cpp
    screens/runs/runs_model_test.cpp
    screens/collections/collections_model_test.cpp
    screens/overview/overview_model_test.cpp
  LIBS orv_screens
  WINDOWS screen_models_tests)
