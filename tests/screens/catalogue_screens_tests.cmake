# The catalogue screens and their shared pieces, driven headlessly on the real catalogue. One
# ctest entry for the whole program: each process builds the catalogue and bakes the fonts, which
# costs seconds, so a process per test case would multiply that by every case.
orv_ui_test(catalogue_screens_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pieces/pieces_draw_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hub/skill_hub_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cell/cell_detail_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runs/runs_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/collections/collections_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overview/overview_screen_test.cpp
  ONE_TEST screens.catalogue_screens
  TIMEOUT 600
  WINDOWS screens_tests)
