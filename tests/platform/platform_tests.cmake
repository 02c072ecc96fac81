# Included from tests/CMakeLists.txt.
if(NOT TARGET orv_standin_http)
  add_subdirectory(standin)
endif()

orv_test(platform_tests
  SOURCES platform/http_test.cpp platform/files_test.cpp platform/file_lock_test.cpp
  LIBS orv_platform orv_standin_http)
