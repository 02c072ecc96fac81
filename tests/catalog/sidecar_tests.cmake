# Included from tests/CMakeLists.txt.
if(NOT TARGET orv_standin_classifier)
  add_subdirectory(standin)
endif()

orv_test(sidecar_tests
  SOURCES catalog/sidecar_test.cpp
  LIBS orv_catalog orv_standin_classifier)
