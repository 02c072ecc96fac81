# Included by the screen-test glob of tests/CMakeLists.txt.
if(NOT TARGET orv_standin_http)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../standin ${CMAKE_BINARY_DIR}/tests/standin)
endif()

orv_ui_test(ovix_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ovix/ovix_screen_test.cpp
  LIBS orv_standin_classifier)
target_compile_definitions(ovix_screen_tests PRIVATE ORV_OVIX_SERVE_STANDIN="$<TARGET_FILE:ovix-serve>")
add_dependencies(ovix_screen_tests ovix-serve)
