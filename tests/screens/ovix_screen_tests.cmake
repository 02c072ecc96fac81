# Included by the screen-test glob of tests/CMakeLists.txt.
orv_ui_test(ovix_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ovix/ovix_screen_test.cpp
  LIBS orv_standin_classifier
  WINE_SKIPPED screens_with_standins "the Ovix screen tests start the ovix-serve stand-in as a child process")
if(NOT WIN32)
  target_compile_definitions(ovix_screen_tests PRIVATE ORV_OVIX_SERVE_STANDIN="$<TARGET_FILE:ovix-serve>")
  add_dependencies(ovix_screen_tests ovix-serve)
endif()
