# Included from tests/CMakeLists.txt.
if(NOT TARGET orv_standin_http)
  add_subdirectory(standin)
endif()

orv_test(platform_tests
  SOURCES platform/http_test.cpp
  LIBS orv_platform orv_standin_http)

orv_test(platform_process_tests
  SOURCES platform/executable_path_test.cpp
  LIBS orv_platform)
