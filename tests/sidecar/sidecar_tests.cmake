# The sidecar's tests: the classification request and the log tail, and the process manager
# with a stand-in for the window. Included from tests/CMakeLists.txt.
if(NOT TARGET orv_standin_http)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../standin ${CMAKE_BINARY_DIR}/tests/standin)
endif()

orv_test(sidecar_tests
  SOURCES sidecar/classify_test.cpp sidecar/log_tail_test.cpp
  LIBS orv_sidecar orv_standin_classifier)
target_include_directories(sidecar_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)

add_executable(orv_sidecar_keeper ${CMAKE_CURRENT_LIST_DIR}/sidecar_keeper.cpp)
target_link_libraries(orv_sidecar_keeper PRIVATE orv_sidecar)

orv_test(sidecar_manager_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp
  LIBS orv_sidecar orv_standin_classifier)
target_compile_definitions(sidecar_manager_tests PRIVATE
  ORV_OVIX_SERVE_STANDIN="$<TARGET_FILE:ovix-serve>"
  ORV_SIDECAR_KEEPER="$<TARGET_FILE:orv_sidecar_keeper>")
add_dependencies(sidecar_manager_tests ovix-serve orv_sidecar_keeper)
