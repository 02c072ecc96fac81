# The catalogue screens and their shared pieces, driven headlessly.
orv_ui_test(catalogue_screens_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pieces_draw_test.cpp)
