# Included from tests/CMakeLists.txt.
if(NOT TARGET orv_standin_http)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../standin ${CMAKE_BINARY_DIR}/tests/standin)
endif()

orv_test(control_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_merge_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/seeded_project_test.cpp
  LIBS orv_control orv_standin_hosted)
