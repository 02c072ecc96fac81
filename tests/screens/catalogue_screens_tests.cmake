# The catalogue screens and their shared pieces, driven headlessly on the real catalogue.
orv_ui_test(catalogue_screens_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pieces_draw_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/skill_hub_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cell_detail_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runs_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/collections_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overview_screen_test.cpp)
