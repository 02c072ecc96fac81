# Included from tests/CMakeLists.txt.
if(NOT TARGET orv_standin_classifier)
  add_subdirectory(standin)
endif()

orv_test(sidecar_tests
  SOURCES catalog/sidecar_test.cpp catalog/log_tail_test.cpp
  LIBS orv_catalog orv_standin_classifier)
target_include_directories(sidecar_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)
